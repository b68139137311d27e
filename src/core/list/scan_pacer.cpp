/*
 * Processes the window's pending events for ScanPacer and starts its next interval only once they
 * have been handled.
 */
#include "core/list/scan_pacer.h"

#include <QCoreApplication>

namespace tessaline {

ScanPacer::ScanPacer(int intervalMs) : m_interval(intervalMs)
{
    m_timer.start();
}

void ScanPacer::processEvents()
{
    QCoreApplication::processEvents();
    m_timer.restart();
}

} // namespace tessaline
