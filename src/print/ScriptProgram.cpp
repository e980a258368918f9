/*
 * Keeps the lookup indexes of the command list and checks which files a script may read.
 * buildIndexes scans items once and records the first command for each key, or the first and last
 * for blocks. It must run again after items are appended or removed by anything but ensureParam,
 * and param, setParam and named read those indexes. readable resolves a path to its real location
 * and accepts it only under an allowed folder.
 */
#include "print/ScriptProgram.h"

#include <QDir>
#include <QFileInfo>

#include "print/ScriptMessages.h"
#include "print/ScriptSyntax.h"
#include "util/Folders.h"

void ScriptProgram::clear() {
    items.clear();
    names.clear();
    params.clear();
    blocks.clear();
    labels.clear();
    pageStarts.clear();
}

// Each entry goes into the internal block, which keeps it out of blocks: "7=Smith" gives paramNo
// 7, name "7" and text "Smith".
void ScriptProgram::appendParams(const QStringList& lines) {
    for (const QString& l : lines) {
        const qsizetype e = l.indexOf(u'=');
        TPrintItem item;
        item.kind = TPrintItem::Param;
        item.block = script::kInternalBlock;
        item.paramNo = l.left(e).toInt();
        item.name = QString::number(item.paramNo);
        item.text = l.mid(e + 1);
        items.append(std::move(item));
    }
}

void ScriptProgram::buildIndexes() {
    names.clear();
    params.clear();
    blocks.clear();
    labels.clear();
    pageStarts.clear();
    for (int i = 0; i < items.size(); ++i) {
        const TPrintItem& it = items[i];
        // SQL and PREPARESQL items are found through sqlBlock instead, so they stay out of names.
        if (!it.name.isEmpty() && it.kind != TPrintItem::SqlBlock && it.kind != TPrintItem::PrepareSql &&
            !names.contains(it.name))
            names.insert(it.name, i);
        if (it.kind == TPrintItem::Param && !params.contains(it.paramNo)) params.insert(it.paramNo, i);
        // Call items are not counted toward any block's first or last position; a block whose
        // other commands land at 4 to 7 gets (4, 7).
        if (!it.block.isEmpty() && it.kind != TPrintItem::Call && it.block != script::kInternalBlock) {
            auto b = blocks.find(it.block);
            if (b == blocks.end())
                blocks.insert(it.block, {i, i});
            else
                b->second = i;
        }
        if (it.kind == TPrintItem::Label && !labels.contains(it.text)) labels.insert(it.text, i);
        if (!pageStarts.contains(it.page)) pageStarts.insert(it.page, i);
    }
}

QString ScriptProgram::param(int n) const {
    const auto it = params.find(n);
    return it == params.end() ? QString() : items[*it].text;
}

void ScriptProgram::setParam(int n, const QString& text) {
    const auto it = params.find(n);
    if (it != params.end()) items[*it].text = text;
}

void ScriptProgram::ensureParam(int n) {
    if (params.contains(n)) return;
    TPrintItem item;
    item.kind = TPrintItem::Param;
    item.block = script::kInternalBlock;
    item.paramNo = n;
    // Appending at the end shifts no earlier position, so the new entry is indexed directly
    // without a rebuild.
    items.append(item);
    params.insert(n, int(items.size()) - 1);
}

const TPrintItem* ScriptProgram::sqlBlock(const QString& name) const {
    for (const TPrintItem& it : items)
        if (it.kind == TPrintItem::SqlBlock && it.name == name) return &it;
    return nullptr;
}

QString ScriptFileAccess::readable(const QString& path) const {
    const QFileInfo file(path);
    if (!file.exists()) return path;
    const QString real = file.canonicalFilePath();
    QStringList roots = folders;
    roots << DataFolder() << AppFolder();
    for (const QString& r : roots) {
        // canonicalFilePath is empty for a folder that does not exist, so such roots are skipped;
        // comparing real paths keeps symbolic links and ".." from leading out of a root.
        const QString root = QFileInfo(r).canonicalFilePath();
        if (!root.isEmpty() && (real == root || real.startsWith(AddBackslash(root)))) return real;
    }
    throw ScriptLimit(ScriptErrorText(ScriptMsg::FileOutsideFolders, QDir::toNativeSeparators(path)));
}
