#pragma once

#include <QStringList>

#include <vector>

namespace tessaline {

// A file manager's order: case ignored, numbers by value, ties by code unit.
// Returns the positions of `names` in that order.
std::vector<int> listingOrder(const QStringList &names);

} // namespace tessaline
