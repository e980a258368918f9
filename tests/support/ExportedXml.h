#pragma once
// A declaration exported through its shipped template and mapping file, read back as a document.
#include <QList>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

#include "util/Folders.h"
#include "xml/DeclarationExport.h"
#include "xml/XmlDom.h"
#include "xml/XmlExport.h"

struct Exported {
    XmlExportResult result;
    std::unique_ptr<XmlDocument> doc;

    // The export of a document text of `type` with its attachments; it must produce a document.
    static Exported Of(const QString& type, const QString& text,
                       const QList<StoredAttachment>& attachments = {}) {
        SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
        Exported e;
        e.result = ExportDeclarationXml(type, text, attachments);
        EXPECT_TRUE(e.result.produced) << type.toStdString();
        e.doc = std::make_unique<XmlDocument>(XmlDocument::parse(e.result.xml, QStringLiteral("out.xml")));
        return e;
    }

    XmlNode root() const { return doc->documentElement(); }
    // The text of the element a path finds from the document element; "<none>" when absent.
    QString at(const QString& path) const {
        const XmlNode n = FindXmlNode(root(), path);
        return n ? n.text() : QStringLiteral("<none>");
    }
    // The names of an element's children in their order.
    QString names(const XmlNode& n) const {
        QStringList list;
        for (const XmlNode& c : n.children())
            list.append(c.name());
        return list.join(u' ');
    }
    QString names(const QString& path) const {
        const XmlNode n = FindXmlNode(root(), path);
        return n ? names(n) : QStringLiteral("<none>");
    }
    // "name=text" of every child of an element.
    static QString cells(const XmlNode& n) {
        QStringList list;
        for (const XmlNode& c : n.children())
            list.append(c.localName() + u'=' + c.text());
        return list.join(u' ');
    }
};
