// The gateway's answers and its receipts (UPO) are outside input: the input is read as the answer
// to each operation and as a receipt, and the authorisation data appended to it as a declaration.
#include "FuzzSupport.h"
#include "efile/AuthorisationData.h"
#include "efile/GatewayClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size > 65536) return 0;
    const QByteArray bytes = fuzz::bytes(data, size);
    for (const char* op : {"sendUnsignDocument", "requestUPO"}) {
        const efile::GatewayAnswer a = efile::ParseGatewayAnswer(bytes, QString::fromLatin1(op));
        if (a.answered && !a.upo.isEmpty()) {
            FilingReceipt r;
            QString error;
            QStringList errors;
            bool accepted = false;
            (void)efile::ParseUpo(a.upo, &r, &error, &accepted, &errors);
        }
    }
    FilingReceipt r;
    QString error;
    (void)efile::ParseUpo(bytes, &r, &error);
    (void)efile::PrepareForSending(bytes, 12345);
    return 0;
}
