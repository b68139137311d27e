// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/appearance/appearance.h"

#include "core/services/busy_pointer.h"
#include "core/services/error_report.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>
#include <QtEndian>

namespace tessaline {

namespace {

// Paints the widget's own background in the button-face colour; auto-fill is needed because a
// plain widget does not paint one.
void fillWithButtonFace(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A .cur file keeps the hot spot of its first image in the directory entry;
// Qt's image reader drops it, so read it here.
QPoint curHotSpot(const QString &cursorFile, const QSize &imageSize)
{
    QFile file(cursorFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads the 6-byte header and first 16-byte image entry: type 2 at offset 2 marks a cursor,
    // and the hot spot's x and y are little-endian words at offsets 10 and 12; an .ico or a short
    // file gives (0, 0).
    const QByteArray head = file.read(22);
    if (head.size() < 22 || qFromLittleEndian<quint16>(head.constData() + 2) != 2)
        return {};
    const QPoint hot(qFromLittleEndian<quint16>(head.constData() + 10),
                     qFromLittleEndian<quint16>(head.constData() + 12));
    // A hot spot outside the decoded image falls back to the top-left corner.
    if (hot.x() >= imageSize.width() || hot.y() >= imageSize.height())
        return {};
    return hot;
}

} // namespace

Failure applySkin(QWidget *window, const QList<QWidget *> &frames, const QString &skinFile)
{
    // A missing skin file is not a failure, and the window is left untouched.
    if (!QFileInfo(skinFile).isFile())
        return Failure();
    // The fill is done before the file is opened, so it stays even when opening then fails.
    fillWithButtonFace(window);
    for (QWidget *frame : frames)
        fillWithButtonFace(frame);
    QFile file(skinFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return Failure(
            FailureKind::Unreadable,
            QStringLiteral("Cannot read the skin file %1: %2").arg(skinFile, file.errorString()));
    // Set on the window, the sheet applies to it and every child widget.
    window->setStyleSheet(QString::fromUtf8(file.readAll()));
    return Failure();
}

Result<QCursor> loadHandCursor(const QString &cursorFile)
{
    QImageReader reader(cursorFile);
    const QImage image = reader.read();
    if (image.isNull())
        return Failure(FailureKind::Unreadable, QStringLiteral("Cannot load the cursor file %1: %2")
                                                    .arg(cursorFile, reader.errorString()));
    const QPoint hot = curHotSpot(cursorFile, image.size());
    return QCursor(QPixmap::fromImage(image), hot.x(), hot.y());
}

PointerFeedback::PointerFeedback(QWidget *window, const BusyPointer &busy, QObject *parent)
    : QObject(parent), m_window(window), m_busy(busy)
{}

void PointerFeedback::watchButton(QWidget *button)
{
    m_buttons << button;
    // Mouse tracking makes move events arrive with no button held, which the filter relies on.
    button->setMouseTracking(true);
    button->installEventFilter(this);
}

void PointerFeedback::watchSurface(QWidget *surface)
{
    m_surfaces << surface;
    surface->setMouseTracking(true);
    surface->installEventFilter(this);
}

bool PointerFeedback::eventFilter(QObject *watched, QEvent *event)
{
    // Events always pass on; while busy the pointer is left alone so the hourglass stays.
    if (event->type() != QEvent::MouseMove || m_busy.isBusy())
        return false;
    if (m_buttons.contains(watched)) {
        m_window->setCursor(m_hover);
    } else if (m_surfaces.contains(watched)) {
        // A move the button did not take travels on to its frame and window;
        // only a move over the surface itself means the pointer left the buttons.
        auto *surface = static_cast<QWidget *>(watched);
        const auto *move = static_cast<QMouseEvent *>(event);
        // The position is in the surface's own coordinates; a null child means nothing lies under
        // the pointer.
        if (!surface->childAt(move->position().toPoint()))
            m_window->setCursor(Qt::ArrowCursor);
    }
    return false;
}

} // namespace tessaline
