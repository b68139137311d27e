// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#include <vector>

namespace tessaline {

// A file manager's order: case ignored, numbers by value, ties by code unit.
// Returns the positions of `names` in that order. Safe to call from several
// threads at once.
std::vector<int> listingOrder(const std::vector<QStringView> &names);

} // namespace tessaline
