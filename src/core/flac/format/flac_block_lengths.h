// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tessaline {

// Follows the metadata block headers of the stream whose "fLaC" is at
// `streamStart` in `fd`, nothing read at or past `end`: each block's length
// must lead to the next block's header, the last one's to the first frame.
// Empty when they do; else which block's length is wrong, and how, in words.
// libFLAC's decoder and its metadata reader each say such damage in words of
// their own, so both ways of cutting say this instead.
QString blockLengthDamage(int fd, qint64 streamStart, qint64 end);

} // namespace tessaline
