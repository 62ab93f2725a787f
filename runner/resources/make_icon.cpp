// Makes the program's icon, app_icon.ico, from the logo the screens draw:
// seven 32-bit images of 16 to 256 pixels, the largest as PNG and the others
// as bitmaps with their transparency mask, as Windows reads them everywhere.
// Run once, its result committed:
//   build/runner/tavolex_make_icon runner/resources/app_icon.ico

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <vector>

#include "screens/accesso/pezzi_accesso.h"

namespace {

QImage logo(int lato) {
    QImage immagine(lato, lato, QImage::Format_ARGB32);
    immagine.fill(Qt::transparent);
    QPainter p(&immagine);
    tavolex::ui::disegnaLogo(p, QRectF(0, 0, lato, lato));
    return immagine;
}

// A bitmap image of the icon format: the header with twice the height,
// the colours bottom-up, then the mask of the transparent pixels.
QByteArray bitmap(const QImage& immagine) {
    const int lato = immagine.width();
    const int rigaMaschera = ((lato + 31) / 32) * 4;
    QByteArray dati;
    QDataStream s(&dati, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s << quint32(40) << qint32(lato) << qint32(2 * lato) << quint16(1) << quint16(32) << quint32(0)
      << quint32(lato * lato * 4 + rigaMaschera * lato) << qint32(0) << qint32(0) << quint32(0)
      << quint32(0);
    for (int y = lato - 1; y >= 0; --y) {
        for (int x = 0; x < lato; ++x) {
            const QRgb c = immagine.pixel(x, y);
            s << quint8(qBlue(c)) << quint8(qGreen(c)) << quint8(qRed(c)) << quint8(qAlpha(c));
        }
    }
    for (int y = lato - 1; y >= 0; --y) {
        QByteArray riga(rigaMaschera, '\0');
        for (int x = 0; x < lato; ++x) {
            if (qAlpha(immagine.pixel(x, y)) == 0)
                riga[x / 8] = char(riga[x / 8] | (0x80 >> (x % 8)));
        }
        s.writeRawData(riga.constData(), riga.size());
    }
    return dati;
}

QByteArray png(const QImage& immagine) {
    QByteArray dati;
    QBuffer buffer(&dati);
    buffer.open(QIODevice::WriteOnly);
    immagine.save(&buffer, "PNG");
    return dati;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication applicazione(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s app_icon.ico\n", argv[0]);
        return 2;
    }
    const std::vector<int> lati{16, 24, 32, 48, 64, 128, 256};
    std::vector<QByteArray> immagini;
    for (int lato : lati) {
        const QImage immagine = logo(lato);
        immagini.push_back(lato == 256 ? png(immagine) : bitmap(immagine));
    }

    QByteArray ico;
    QDataStream s(&ico, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s << quint16(0) << quint16(1) << quint16(lati.size());
    quint32 posizione = 6 + 16 * quint32(lati.size());
    for (std::size_t i = 0; i < lati.size(); ++i) {
        // 0 stands for 256.
        const quint8 lato = quint8(lati[i] == 256 ? 0 : lati[i]);
        s << lato << lato << quint8(0) << quint8(0) << quint16(1) << quint16(32)
          << quint32(immagini[i].size()) << posizione;
        posizione += quint32(immagini[i].size());
    }
    for (const QByteArray& dati : immagini) s.writeRawData(dati.constData(), dati.size());

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size()) {
        std::fprintf(stderr, "impossibile scrivere %s\n", argv[1]);
        return 1;
    }
    return 0;
}
