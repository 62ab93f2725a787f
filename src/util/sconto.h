#pragma once

#include <QList>
#include <QtGlobal>

namespace tavolex {

// An amount in one fiscal department: a document's gross there, or the part
// of its discount the printer takes off there.
struct ImportoReparto {
    qint64 reparto = 1;
    qint64 cent = 0;
    bool operator==(const ImportoReparto&) const = default;
};

// Where a document's discount goes on the fiscal printer, as (department,
// cents) lines by ascending department, each above 0, adding up to the
// discount. The gross may list a department more than once; departments
// below 1 count as 1, as the printers take them. The whole discount goes to
// the cover's department when its gross holds it, else to the department
// with the largest gross (the lowest number on a tie) when that holds it;
// otherwise it is shared over the departments with a gross in proportion to
// it (quoteInProporzione). Without any gross, the cover's department takes it
// all, and the receipt's total shows the discount is too large. The printer's
// discount lines and the close's VAT summary both come from here, so their
// department figures agree.
QList<ImportoReparto> scontoPerReparto(const QList<ImportoReparto>& lordi, qint64 scontoCent,
                                       qint64 repartoCoperto);

}  // namespace tavolex
