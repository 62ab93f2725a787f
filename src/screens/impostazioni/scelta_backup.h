#pragma once

#include <QAbstractButton>
#include <QFuture>
#include <QList>
#include <optional>

#include "data/backup_cloud.h"

namespace tavolex::ui {

class Navigatore;

// One copy in the chooser: the cloud-with-tick icon, the creation time in
// bold and, under it, the reason, the business day and the size.
class _RigaBackup : public QAbstractButton {
    Q_OBJECT

public:
    explicit _RigaBackup(const BackupRemoto& copia, QWidget* parent = nullptr);

    const QString& titolo() const { return _titolo; }
    const QString& dettaglio() const { return _dettaglio; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _titolo;
    QString _dettaglio;
};

// The chooser of the copy to restore: "Quale backup?", the copies in the
// given order in a scrolling list 480 × 420, and "Annulla". Answers the
// tapped copy, or none when cancelled or closed any other way.
QFuture<std::optional<BackupRemoto>> _SceltaBackup(Navigatore& navigatore,
                                                   const QList<BackupRemoto>& copie);

}  // namespace tavolex::ui
