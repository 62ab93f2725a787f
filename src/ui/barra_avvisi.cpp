#include "ui/barra_avvisi.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/colori_kit.h"

namespace tavolex::ui {

namespace {

constexpr int kMargine = 16;
constexpr int kLarghezzaMassima = 600;
constexpr int kRaggio = 8;

}  // namespace

BarraAvvisi::BarraAvvisi(QWidget* parent) : QWidget(parent), _testo(new QLabel(this)) {
    setObjectName(QStringLiteral("snackbar"));
    _testo->setWordWrap(true);
    _testo->setObjectName(QStringLiteral("snackbar_testo"));
    auto* riga = new QHBoxLayout(this);
    riga->setContentsMargins(16, 14, 16, 14);
    riga->addWidget(_testo);
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &BarraAvvisi::nascondi);
    hide();
}

void BarraAvvisi::mostra(const QString& testo, Tipo tipo) {
    nascondi();
    _tipo = tipo;
    _testo->setText(testo);
    setAccessibleName(testo);
    // Read at each message, so the label follows the palette.
    QPalette p = _testo->palette();
    p.setColor(QPalette::WindowText, colori::testoAvviso());
    _testo->setPalette(p);
    posiziona();
    show();
    raise();
    _timer.start(_durata);
}

void BarraAvvisi::nascondi() {
    _timer.stop();
    hide();
}

QString BarraAvvisi::testo() const {
    return isHidden() ? QString() : _testo->text();
}

void BarraAvvisi::posiziona() {
    const QWidget* genitore = parentWidget();
    if (genitore == nullptr) return;
    const int larghezza =
        std::max(0, std::min(kLarghezzaMassima, genitore->width() - 2 * kMargine));
    const int altezza = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(larghezza)
                                                      : sizeHint().height();
    setGeometry((genitore->width() - larghezza) / 2, genitore->height() - kMargine - altezza,
                larghezza, altezza);
}

void BarraAvvisi::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_tipo == Tipo::errore ? colori::errore() : colori::avviso());
    p.drawRoundedRect(rect(), kRaggio, kRaggio);
}

}  // namespace tavolex::ui
