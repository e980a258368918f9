/*
 * Executes a parsed print script's items onto a ScriptCanvas. run hands the whole item list to
 * execute, execute passes each item to act, and act dispatches by kind, while callBlock, repeat
 * and the REPEATPAGE jump re-enter execute on sub-ranges. A position is the sum of the page offset
 * (PAGE, REPEAT), the procedure offset dx_/dy_ (CALL, DX, DY, REPEATCALL) and, outside header and
 * footer, the header height. Only items whose block matches block_ run, so callBlock switches
 * block_ for the range it executes. reset comes before run, and finish after it to print the last
 * footer.
 */
#include "print/ScriptInterpreter.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "print/ScriptMessages.h"
#include "print/ScriptSyntax.h"
#include "util/Folders.h"
#include "util/Interaction.h"

using namespace script;

namespace {

// The 95 modules of an EAN-13 code, "1" a bar; the value is 13 digits.
QString Ean13Modules(const QString& value) {
    // One 7-module pattern per digit, indexed by the digit's value; a 1 is a bar.
    static const char* L[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                "0110001", "0101111", "0111011", "0110111", "0001011"};
    // Indexed by the first digit: for each of the six left-hand digits, whether its L pattern or
    // the G form is used; the first digit itself is carried only by this choice.
    static const char* parity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                     "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    // Anything other than exactly 13 digits gives an empty string, which the callers treat as not
    // a code.
    if (value.size() != 13) return QString();
    for (const QChar c : value)
        if (c < u'0' || c > u'9') return QString();
    // Start guard; the total is 3 + 6×7 + 5 + 6×7 + 3 = 95 modules.
    QString bits = QStringLiteral("101");
    const int first = value[0].digitValue();
    for (int i = 1; i <= 6; ++i) {
        const int d = value[i].digitValue();
        QString l = QString::fromLatin1(L[d]);
        // The G form is built by inverting every module of the L pattern and then reversing the
        // result.
        if (parity[first][i - 1] == 'G') { // G: the R pattern reversed
            QString r;
            for (QChar c : l)
                r.append(c == u'0' ? u'1' : u'0');
            std::reverse(r.begin(), r.end());
            l = r;
        }
        bits += l;
    }
    // Centre guard between the two halves.
    bits += QStringLiteral("01010");
    // Right-hand digits 7 to 12 use the L pattern with every module inverted.
    for (int i = 7; i <= 12; ++i) {
        const QString l = QString::fromLatin1(L[value[i].digitValue()]);
        for (QChar c : l)
            bits.append(c == u'0' ? u'1' : u'0');
    }
    bits += QStringLiteral("101");
    return bits;
}

} // namespace

// Each module is 2 pixels wide starting at x=15, so the 95 modules end at 15 + 190 = 205; bars run
// from y=10 for 85 pixels.
QImage Ean13Picture(const QString& value) {
    QImage img(220, 105, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    const QString bits = Ean13Modules(value);
    // Not a code: the value is written near the top left and the image is crossed out corner to
    // corner.
    if (bits.isEmpty()) {
        p.drawText(QPointF(10, 10 + p.fontMetrics().ascent()), value);
        p.drawLine(0, 0, 219, 104);
        p.drawLine(0, 104, 219, 0);
        return img;
    }
    for (int m = 0; m < bits.size(); ++m)
        if (bits[m] == u'1') p.fillRect(15 + 2 * m, 10, 2, 85, Qt::black);
    return img;
}

// Called once per executed item and once per REPEAT or REPEATCALL pass; the ScriptLimit it throws
// ends the whole run, not only a REPEAT pass.
void ScriptInterpreter::step() {
    if (++steps_ > kMaxSteps) throw ScriptLimit(ScriptErrorText(ScriptMsg::RunsTooLong));
    if (canvas_->PageCount() > kMaxPages) throw ScriptLimit(ScriptErrorText(ScriptMsg::TooManyPages));
}

// Runs items first..last (1-based, clamped to the list) and returns End as soon as the canvas
// closes or an item ends the current block.
ScriptInterpreter::Flow ScriptInterpreter::execute(int first, int last) {
    first = std::max(first, 1);
    last = std::min(last, int(program_.items.size()));
    for (int i = first; i <= last; ++i) {
        if (!canvas_->IsOpen()) return Flow::End;
        step();
        int index = i;
        if (act(index) == Flow::End) return Flow::End;
        // act set index to the target; i = index - 1 makes the loop's ++i land exactly on it.
        if (index != i) i = index - 1; // a jump (REPEATPAGE)
    }
    return Flow::Normal;
}

// Fills a missing name or size from the FONT command's font_, not from the canvas's current font.
void ScriptInterpreter::applyFont(const PrintFont& f) {
    PrintFont font = f;
    if (font.name.isEmpty()) font.name = font_.name;
    if (font.size <= 0) font.size = font_.size;
    canvas_->SetFont(font);
}

ScriptInterpreter::Flow ScriptInterpreter::act(int& index) {
    TPrintItem& it = program_.items[index - 1];
    using K = TPrintItem;
    // These kinds run wherever they stand; every other item runs only inside its own block, which
    // callBlock selects.
    const bool exempt = it.kind == K::Page || it.kind == K::Eval || it.kind == K::PrepareSql;
    if (!exempt && it.block != block_) return Flow::Normal;
    if (it.kind == K::Param || it.kind == K::SqlBlock) return Flow::Normal;
    // The condition is tested before the kind is looked at, so it gates every command, REPEATPAGE
    // included.
    if (!it.condition.isEmpty() && !eval_.TestCondition(it.condition)) return Flow::Normal;

    // Header and footer items are placed from the page top; all others are pushed down by the
    // header height.
    const bool inHeaderFooter = it.block == u"#HEADER" || it.block == u"#FOOTER";
    // Lazy, so only the commands that use a position evaluate its expressions.
    const auto gx = [&] { return eval_.EvaluateNumber(it.x) + pageOffX_ + dx_; };
    const auto gy = [&] {
        return eval_.EvaluateNumber(it.y) + pageOffY_ + dy_ + (inHeaderFooter ? 0 : setup_.headerHeight);
    };

    switch (it.kind) {
    case K::Page: {
        // The first PAGE starts on the canvas's first page; each later one closes the current page
        // with its footer.
        if (eval_.pageNumber > 0) {
            printFooter();
            canvas_->NewPage();
        }
        ++eval_.pageNumber;
        pageOffX_ = eval_.EvaluateNumber(it.x);
        pageOffY_ = eval_.EvaluateNumber(it.y);
        canvas_->SetY(pageOffY_);
        printHeader();
        // The detail area starts at y=0 and is lines per page times the line height tall.
        canvas_->SetDetailArea(0, canvas_->LinesPerPage() * canvas_->LineHeight());
        break;
    }
    case K::PrepareSql:
        data_.prepareQuery(it.name, it.sqlParams, [this](const QString& p) { return eval_.readTarget(p); });
        break;
    case K::Font:
        font_ = it.font;
        // Unlike applyFont, the gaps are filled from the canvas's current font.
        if (font_.name.isEmpty()) font_.name = canvas_->Font().name;
        if (font_.size <= 0) font_.size = canvas_->Font().size;
        canvas_->SetFont(font_);
        break;
    case K::TextStart:
        textMode_ = true;
        cursorX_ = gx();
        cursorY_ = gy();
        canvas_->SetY(cursorY_);
        break;
    case K::EndText:
        textMode_ = false;
        break;
    case K::Pos:
        if (textMode_) {
            cursorX_ = gx();
            cursorY_ = gy();
            canvas_->SetY(cursorY_);
        }
        break;
    case K::Back:
        // Moves the text cursor up one line height.
        if (textMode_) cursorY_ -= canvas_->LineHeight();
        break;
    case K::TextLine:
        if (textMode_) textLine(it);
        break;
    case K::EmptyLine:
        if (textMode_) {
            cursorY_ += canvas_->LineHeight();
            overflowCheck();
        }
        break;
    case K::EndProc:
    case K::Exit:
    case K::EndHeader:
    case K::EndFooter:
        return Flow::End;
    case K::Call:
        callBlock(it.text, eval_.EvaluateNumber(it.x), eval_.EvaluateNumber(it.y));
        break;
    case K::CallDataset: {
        bool op = false;
        data_.datasetReference(it.text, &op);
        break;
    }
    case K::RepeatCall: {
        // The count is rounded; zero or a negative count runs no pass.
        const double c = std::nearbyint(eval_.EvaluateNumber(it.count));
        if (c <= 0) break;
        const double stepX = eval_.EvaluateNumber(it.x), stepY = eval_.EvaluateNumber(it.y);
        // Pass k places the procedure at the saved offset plus k steps (stepY 10 with a count of 3
        // gives 0, 10 and 20); the saved offsets are put back afterwards.
        const double saveX = dx_, saveY = dy_;
        // The called procedure may read a data table, which adds items: `it` does not last.
        const QString procedure = it.text;
        for (long long k = 0; k < c && canvas_->IsOpen(); ++k) {
            step();
            dx_ = saveX + k * stepX;
            dy_ = saveY + k * stepY;
            callBlock(procedure, 0, 0);
        }
        dx_ = saveX;
        dy_ = saveY;
        break;
    }
    case K::Label:
        break;
    case K::Repeat:
        repeat(it);
        break;
    case K::RepeatPage: {
        // Acts only with a condition (already found true above), outside REPEAT and below the
        // page-number bound.
        if (it.condition.isEmpty() || repeating_ || eval_.pageNumber > 999998) break;
        bool ok = false;
        const int p = it.count.toInt(&ok);
        if (!ok) throw ScriptAbort(ScriptErrorText(ScriptMsg::RepeatPageNotNumber, it.count));
        printFooter();
        canvas_->NewPage();
        printHeader();
        // Resumes after the item stored for page p; an unknown page number restarts from the first
        // item.
        index = program_.pageStarts.value(p, 1) + 1;
        if (!program_.pageStarts.contains(p)) index = 1;
        break;
    }
    case K::Transparent:
        canvas_->SetTransparent(true);
        break;
    case K::NoTransparent:
        canvas_->SetTransparent(false);
        break;
    case K::Fill:
        fill_ = true;
        break;
    case K::NoFill:
        fill_ = false;
        break;
    case K::NextRecord:
    case K::PrevRecord:
        // Inside a REPEAT pass, stepping past the table's end ends the pass instead of moving the
        // record.
        if (repeating_ && data_.pastTableEnd(Upper(it.text))) return Flow::End;
        data_.stepTable(it.text, it.kind == K::NextRecord);
        break;
    case K::Set:
        eval_.SetNamed(it.name, eval_.Evaluate(it.expr));
        break;
    case K::Eval:
        eval_.ApplyEvalFunction(it.func, it.expr);
        break;
    case K::Dx:
        // DX and DY are absolute within the current procedure: baseX_/baseY_ hold the summed
        // offsets of the enclosing CALLs.
        dx_ = eval_.EvaluateNumber(it.x) + baseX_;
        break;
    case K::Dy:
        dy_ = eval_.EvaluateNumber(it.x) + baseY_;
        break;
    case K::Message:
        // Shows the command's 1-based number, its expression and the expression's value.
        ShowBox(BoxInfo, ScriptMessage(ScriptMsg::MessageCommand, QString::number(index), it.expr,
                                       eval_.Evaluate(it.expr)));
        break;
    case K::DrawText:
        drawText(it, gx(), gy(), eval_.EvaluateNumber(it.w));
        break;
    case K::Frame:
    case K::Box:
    case K::Line: {
        // w and h are extents, so the far corner is (x + w, y + h); the radius is optional, and
        // only a positive one rounds the corners.
        const double x = gx(), y = gy(), w = eval_.EvaluateNumber(it.w), h = eval_.EvaluateNumber(it.h);
        const double r = it.radius.isEmpty() ? 0 : eval_.EvaluateNumber(it.radius);
        if (it.kind == K::Line) {
            canvas_->SetPenColor(it.colour);
            canvas_->DrawLine(it.lineWidth, it.mm, x, y, x + w, y + h);
        } else if (it.kind == K::Frame) {
            canvas_->SetPenColor(it.colour);
            if (r > 0)
                canvas_->DrawRoundFrame(it.lineWidth, it.mm, r, x, y, x + w, y + h);
            else
                canvas_->DrawFrame(it.lineWidth, it.mm, x, y, x + w, y + h);
        } else if (fill_) {
            if (r > 0)
                canvas_->DrawFilledRoundBox(it.lineWidth, it.colour, r, x, y, x + w, y + h);
            else
                canvas_->DrawFilledBox(it.lineWidth, it.colour, it.mm, x, y, x + w, y + h);
        } else {
            // After NOFILL, a BOX is drawn exactly like a FRAME.
            if (r > 0)
                canvas_->DrawRoundFrame(it.lineWidth, it.mm, r, x, y, x + w, y + h);
            else
                canvas_->DrawFrame(it.lineWidth, it.mm, x, y, x + w, y + h);
        }
        break;
    }
    case K::Picture:
        // Pictures and barcodes are skipped when the setup turns graphics off.
        if (setup_.graphics)
            drawPicture(it, gx(), gy(), eval_.EvaluateNumber(it.w), eval_.EvaluateNumber(it.h));
        break;
    case K::Barcode:
        if (setup_.graphics)
            drawBarcode(it, gx(), gy(), eval_.EvaluateNumber(it.w), eval_.EvaluateNumber(it.h));
        break;
    case K::Param:
    case K::SqlBlock:
        break;
    }
    return Flow::Normal;
}

void ScriptInterpreter::callBlock(const QString& nameIn, double dx, double dy) {
    // Names are matched in upper case without surrounding spaces; an unknown procedure is silently
    // skipped.
    const QString name = Upper(nameIn).trimmed();
    const auto b = program_.blocks.find(name);
    if (b == program_.blocks.end()) return;
    if (callDepth_ >= kMaxCallDepth) throw ScriptLimit(ScriptErrorText(ScriptMsg::CallsTooDeep));
    const QString saveBlock = block_;
    const double saveDx = dx_, saveDy = dy_;
    block_ = name;
    dx_ += dx;
    dy_ += dy;
    baseX_ += dx;
    baseY_ += dy;
    ++callDepth_;
    // The destructor puts back the block, offsets and depth even when the procedure throws, so an
    // error caught by a REPEAT pass leaves the caller's state intact.
    struct Restore {
        ScriptInterpreter& p;
        QString block;
        double sdx, sdy, dx, dy;
        ~Restore() {
            --p.callDepth_;
            p.baseX_ -= dx;
            p.baseY_ -= dy;
            p.dx_ = sdx;
            p.dy_ = sdy;
            p.block_ = block;
        }
    } restore{*this, saveBlock, saveDx, saveDy, dx, dy};
    // Runs the block's recorded item range; act skips any item in it whose block is not name.
    execute(b->first + 1, b->second + 1);
}

void ScriptInterpreter::printHeader() {
    const bool saveRepeat = repeating_;
    callBlock(QStringLiteral("#HEADER"), 0, 0);
    // The header runs with the caller's repeating_ flag, which is put back afterwards.
    repeating_ = saveRepeat;
}

void ScriptInterpreter::printFooter() {
    const bool saveRepeat = repeating_;
    const double saveY = pageOffY_;
    // With a footer height, the footer is placed at PageHeight - RightMargin - footerHeight;
    // without one it keeps the current page offset.
    if (setup_.footerHeight > 0)
        pageOffY_ = canvas_->PageHeight() - canvas_->RightMargin() - setup_.footerHeight;
    // With repeating_ cleared, NEXT or PREV past a table's end inside the footer steps the record
    // rather than ending the footer.
    repeating_ = false;
    struct Restore {
        ScriptInterpreter& p;
        bool r;
        double y;
        ~Restore() { p.repeating_ = r, p.pageOffY_ = y; }
    } restore{*this, saveRepeat, saveY};
    callBlock(QStringLiteral("#FOOTER"), 0, 0);
}

void ScriptInterpreter::keepResponsive() {
    // Window messages are let through now and then, so the windows repaint during long runs
    // without the cost of an event loop pass for every command.
    if (!responsive_.isValid() || responsive_.elapsed() > 20) {
        canvas_->LetMessagesThrough();
        responsive_.start();
    }
}

void ScriptInterpreter::drawText(TPrintItem& it, double x, double y, double w) {
    keepResponsive();
    if (it.ownFont) {
        canvas_->SaveFont();
        applyFont(it.font);
    }
    // A [n] parameter is printed as stored; any other text goes through the evaluator.
    QString value = it.paramNo > 0 ? program_.param(it.paramNo) : eval_.Evaluate(it.expr);
    // The item keeps the evaluated text, recorded before a zero is blanked.
    it.text = value;
    // A numeric value equal to zero prints as nothing.
    if (it.emptyIfZero && IsNum(value.trimmed()) && LeadingNumber(value) == 0) value.clear();
    const bool angled = !it.angle.isEmpty();
    if (angled) canvas_->SetFontAngle(std::round(eval_.EvaluateNumber(it.angle)));
    // The __br__ marker becomes a line break in the printed text.
    value.replace(QStringLiteral("__br__"), QStringLiteral("\r\n"));
    if (w > 0 && it.shorten) {
        // The limit is w converted to pixels at the recording resolution.
        const double limit = canvas_->toInches(std::round(w)) * canvas_->RecordingDpi();
        if (canvas_->TextWidthPixels(value) > limit) {
            // The longest beginning that fits, found by halving (a width grows with the length).
            qsizetype fits = 0, tooLong = value.size();
            while (tooLong - fits > 1) {
                const qsizetype mid = fits + (tooLong - fits) / 2;
                if (canvas_->TextWidthPixels(value.left(mid)) > limit)
                    tooLong = mid;
                else
                    fits = mid;
            }
            value.truncate(fits);
        }
        canvas_->WriteText(value, x, y);
    } else if (w > 0) {
        canvas_->WriteWrapped(value, x, x + w, y, true);
    } else if (it.align == u'C') {
        canvas_->WriteTextCenter(value, x, y);
    } else if (it.align == u'R') {
        canvas_->WriteTextRight(value, x, y);
    } else {
        canvas_->WriteText(value, x, y);
    }
    const double width = canvas_->TextWidth(value);
    // The drawn width is kept in the item, in whole pixels or with two decimals in other units.
    it.printedWidth = canvas_->Measurement() == MeasureType::Pixels ? QString::number(qRound(width))
                                                                    : QString::asprintf("%.2f", width);
    if (it.ownFont) canvas_->RestoreFont();
    if (angled) canvas_->SetFontAngle(0);
}

void ScriptInterpreter::drawPicture(TPrintItem& it, double x, double y, double w, double h) {
    QString name = it.fileName;
    name.replace(u'\\', u'/');
    // A bare file name is looked for in the application folder, and a missing file is searched for
    // by its name and folder through FindDataFile; if it is not found, nothing is drawn.
    if (!name.contains(u'/')) name = AppFolder() + name;
    if (!QFileInfo::exists(name)) {
        const QString found = FindDataFile(QFileInfo(name).fileName(), QFileInfo(name).path());
        if (found.isEmpty()) return;
        name = found;
    }
    const QString ext = QFileInfo(name).suffix().toUpper();
    static const QStringList accepted = {"JPG", "JPEG", "BMP", "PNG", "GIF", "WMF", "ICO"};
    // Other extensions draw nothing.
    if (!accepted.contains(ext)) return;
    if (ext == u"GIF" || ext == u"WMF") return; // accepted, but the engine keeps no such pictures
    name = files_.readable(name);
    // A picture drawn again shares the pixels read the first time.
    auto cached = pictures_.find(name);
    if (cached == pictures_.end()) {
        QImageReader reader(name);
        // Qt's allocation limit is in megabytes; a larger picture reads as a null image.
        reader.setAllocationLimit(256);
        // A failed read is cached too, so it is not retried and draws nothing.
        cached = pictures_.insert(name, reader.read());
    }
    const QImage image = *cached;
    if (image.isNull()) return;
    // A zero width or height takes the picture's own size at the recording resolution.
    if (w == 0) w = canvas_->fromInches(image.width() / canvas_->RecordingDpi());
    if (h == 0) h = canvas_->fromInches(image.height() / canvas_->RecordingDpi());
    canvas_->DrawGraphic(image, x, y, w, h);
}

void ScriptInterpreter::drawBarcode(TPrintItem& it, double x, double y, double w, double h) {
    const QString value = eval_.Evaluate(it.expr);
    it.text = value;
    // A 13-character value must be all ASCII digits or the run stops; any other length draws the
    // crossed-out picture.
    if (value.size() == 13)
        for (QChar c : value)
            if (!c.isDigit() || c.unicode() > 127)
                throw ScriptAbort(ScriptErrorText(ScriptMsg::BarcodeNotDigits, value));
    // The picture is 220 x 105 pixels; a code is drawn as its bars, only a crossed-out value
    // as a picture.
    if (w == 0) w = canvas_->fromInches(220 / canvas_->RecordingDpi());
    if (h == 0) h = canvas_->fromInches(105 / canvas_->RecordingDpi());
    const QString bits = value.size() == 13 ? Ean13Modules(value) : QString();
    if (bits.isEmpty()) {
        canvas_->DrawGraphic(Ean13Picture(value), x, y, w, h);
        return;
    }
    // Scales from the 220 x 105 picture coordinates to the target rectangle.
    const double kx = w / 220, ky = h / 105;
    // White background first, then one box per run of adjacent bars.
    canvas_->DrawFilledBox(0, Qt::white, false, x, y, x + w, y + h);
    for (int m = 0; m < bits.size(); ++m) {
        if (bits[m] != u'1') continue;
        int end = m;
        while (end + 1 < bits.size() && bits[end + 1] == u'1')
            ++end;
        // A run m..end spans picture x from 15 + 2m to 17 + 2end; the start guard 101 gives boxes
        // 15–17 and 19–21.
        canvas_->DrawFilledBox(0, Qt::black, false, x + (15 + 2 * m) * kx, y + 10 * ky,
                               x + (17 + 2 * end) * kx, y + 95 * ky);
        m = end;
    }
}

void ScriptInterpreter::textLine(const TPrintItem& it) {
    keepResponsive();
    QString out;
    // A line beginning with STR is an expression; any other line is literal text with [n]
    // parameters.
    if (Upper(it.text.trimmed()).startsWith(QStringLiteral("STR "))) {
        out = eval_.Evaluate(it.text);
    } else {
        const QString& s = it.text;
        for (qsizetype i = 0; i < s.size(); ++i) {
            // [[ and ]] print a single bracket.
            if (s[i] == u'[' && i + 1 < s.size() && s[i + 1] == u'[') {
                out += u'[';
                ++i;
            } else if (s[i] == u']' && i + 1 < s.size() && s[i + 1] == u']') {
                out += u']';
                ++i;
            } else if (s[i] == u'[') {
                const qsizetype close = s.indexOf(u']', i + 1);
                const QString inside = close < 0 ? QString() : s.mid(i + 1, close - i - 1);
                bool ok = false;
                const int n = inside.toInt(&ok);
                // Only [n] with signed digits substitutes a parameter; otherwise the [ is printed
                // and scanning goes on from the next character, so "A[[1]] [2] [x]" gives "A[1] ",
                // parameter 2, then " [x]".
                if (close >= 0 && ok && IsSignedDigits(inside)) {
                    out += program_.param(n);
                    i = close;
                } else {
                    out += u'[';
                }
            } else {
                out += s[i];
            }
        }
    }
    // Wraps from the cursor to the right margin; the cursor then follows the canvas's y after the
    // last line.
    canvas_->WriteWrapped(out, cursorX_, canvas_->PageWidth() - canvas_->RightMargin(), cursorY_, false);
    cursorY_ = canvas_->GetY();
    overflowCheck();
}

void ScriptInterpreter::overflowCheck() {
    // Header and footer never break a page.
    if (block_ == u"#HEADER" || block_ == u"#FOOTER") return;
    const double px = canvas_->toInches(cursorY_) * canvas_->RecordingDpi();
    // In pixels: the printable height less the footer height and one line, so one more line still
    // fits above the footer.
    const double limit = canvas_->PrintableSizePixels().height() -
                         canvas_->toInches(setup_.footerHeight) * canvas_->RecordingDpi() -
                         canvas_->LineHeightPixels();
    if (px > limit) {
        printFooter();
        ++eval_.pageNumber;
        canvas_->NewPage();
        printHeader();
        // Text on the new page starts just below the header.
        cursorY_ = setup_.headerHeight;
        canvas_->SetY(cursorY_);
    }
}

void ScriptInterpreter::repeat(const TPrintItem& it) {
    // REPEAT does not nest: one met during a pass is ignored.
    if (repeating_) return;
    // A pass runs from after the first label (or from the first item when that label is unknown)
    // up to the second label, which must exist and lie after it.
    const int from = program_.labels.contains(it.text) ? program_.labels.value(it.text) + 1 : 1;
    if (!program_.labels.contains(it.label2)) return;
    const int to = program_.labels.value(it.label2) + 1;
    if (to == 1 || to <= from) return;
    double c = std::nearbyint(eval_.EvaluateNumber(it.count));
    // A count of 0 means one pass; a negative count means none.
    if (c == 0) c = 1;
    if (c < 0) return;
    const double stepX = eval_.EvaluateNumber(it.x), stepY = eval_.EvaluateNumber(it.y);
    repeating_ = true;
    const double saveX = pageOffX_, saveY = pageOffY_;
    struct Restore {
        ScriptInterpreter& p;
        double x, y;
        ~Restore() { p.pageOffX_ = x, p.pageOffY_ = y, p.repeating_ = false; }
    } restore{*this, saveX, saveY};
    // Offsets accumulate from the saved ones and the first pass is already shifted, so stepY 5
    // over 3 passes places them at +5, +10 and +15.
    for (long long k = 0; k < c && canvas_->IsOpen(); ++k) {
        pageOffX_ += stepX;
        pageOffY_ += stepY;
        try {
            execute(from, to - 1);
        } catch (const ScriptLimit&) {
            throw; // the limits end the whole run; other errors only this pass
        } catch (const PrintError&) {
            throw; // the page engine's memory budget
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            // Other errors end only this pass; the next pass still starts, and only the last
            // message is kept.
            passError_ = QString::fromUtf8(e.what());
        }
        step();
    }
}

void ScriptInterpreter::reset(bool fill) {
    font_ = PrintFont();
    fill_ = fill;
    pageOffX_ = pageOffY_ = dx_ = dy_ = baseX_ = baseY_ = 0;
    textMode_ = false;
    cursorX_ = cursorY_ = 0;
    repeating_ = false;
    block_.clear();
    eval_.pageNumber = 0;
    callDepth_ = 0;
    steps_ = 0;
    passError_.clear();
    // Pictures are read again in the next run.
    pictures_.clear();
}

void ScriptInterpreter::run(ScriptCanvas& canvas) {
    canvas_ = &canvas;
    // Prints no final footer; finish does that.
    execute(1, int(program_.items.size()));
}

void ScriptInterpreter::finish(ScriptCanvas& canvas) {
    canvas_ = &canvas;
    // Nothing is printed on a canvas that is already closed.
    if (canvas_->IsOpen()) printFooter();
}
