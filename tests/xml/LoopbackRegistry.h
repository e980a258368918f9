#pragma once
// A stand-in for the schema registry in tests: the loopback HTTP server answering schema files
// from a table of paths ("/wzor/.../schemat.xsd" -> body); other paths get 404.
#include "support/LoopbackHttp.h"

class LoopbackRegistry : public LoopbackHttp {
public:
    explicit LoopbackRegistry(const QHash<QString, QByteArray>& files) : LoopbackHttp(answers(files)) {}
    QString base() const { return LoopbackHttp::base() + u'/'; }

private:
    static QHash<QString, Answer> answers(const QHash<QString, QByteArray>& files) {
        QHash<QString, Answer> out;
        for (auto it = files.begin(); it != files.end(); ++it) {
            Answer a(200, it.value());
            a.contentType = "application/xml";
            out.insert(it.key(), a);
        }
        return out;
    }
};
