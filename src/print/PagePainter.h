#pragma once
// Draws recorded pages: onto a painter at a resolution, into a PDF file, into an image.
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

#include "print/PageModel.h"

class QPainter;

// Replays one page onto a painter whose device has the given resolution (dots per inch);
// the zoom of a preview is carried by that resolution.
void ReplayPage(const PrintPage& page, QPainter& painter, double dpiX, double dpiY,
                const QPointF& originPixels = QPointF());
// The first count commands of a page, as ReplayPage draws them (antialias: smooth edges).
void ReplayCommands(const PrintPage& page, qsizetype count, QPainter& painter, double dpiX, double dpiY,
                    const QPointF& originPixels, bool antialias);
// Writes pages 1..n (or those listed, 1-based) to a PDF file; throws PrintError on failure.
// The file appears only complete: with a progress window ("Drukowanie.......") a cancel leaves
// no file (and an earlier file of that name as it was) and returns false.
bool WritePdf(const PrintDocument& document, const QString& path, const QString& title = QString(),
              const QList<int>& pages = {}, PrintProgress* progress = nullptr);
// Renders one page to an image at a resolution (dots per inch), white background.
QImage RenderPage(const PrintDocument& document, int pageIndex, double dpi);
