#pragma once

#include <QStringView>

#include <vector>

namespace tessaline {

class ScanPacer;

// A file manager's order: case ignored, numbers by value, ties by code unit.
// Returns the positions of `names` in that order; a large folder of names
// outside plain ASCII takes a while, so the window is kept responsive.
std::vector<int> listingOrder(const std::vector<QStringView> &names, ScanPacer *pacer = nullptr);

} // namespace tessaline
