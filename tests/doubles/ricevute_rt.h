#pragma once

#include <QDate>
#include <algorithm>
#include <map>
#include <vector>

#include "doubles/documento_chiuso.h"

namespace tavolex::test {

// What a fiscal printer double knows of the receipts a void may name: the
// ones it closed, each with its closure, number and date, and those issued
// before its journal began, which a test stands in for by setting the
// counters (every closure up to the one it was set to, and the numbers the
// receipt counter was set past in the next one). A double whose closure was
// never set knows nothing of before its journal: any receipt of a closure
// it did not journal may be one.
class RicevuteRt {
public:
    // The counters set by hand: the closure done, the receipt counter of the next.
    void impostaZ(int z) {
        _zNoti = std::max(_zNoti, z);
        _impostata = true;
    }
    void impostaDocumento(int zInCorso, int numero) {
        int& n = _numeriNoti[zInCorso];
        n = std::max(n, numero);
    }

    // Whether a void naming this closure, number and date names a receipt the
    // printer issued: a closed one matches closure, number and, where both are
    // known, date; one of before the journal has no date to compare.
    bool emessa(const std::vector<DocumentoChiuso>& chiusi, int z, int numero,
                const QDate& data) const {
        bool chiusa = false;
        for (const DocumentoChiuso& c : chiusi) {
            if (c.fattura || c.numeroZ != z || c.numero != numero) continue;
            chiusa = true;
            if (!c.data.isValid() || !data.isValid() || c.data == data) return true;
        }
        if (chiusa) return false;
        const auto it = _numeriNoti.find(z);
        return numero >= 1 && (!_impostata || z <= _zNoti ||
                               (it != _numeriNoti.end() && numero <= it->second));
    }

private:
    bool _impostata = false;
    int _zNoti = -1;
    std::map<int, int> _numeriNoti;
};

}  // namespace tavolex::test
