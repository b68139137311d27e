// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace tessaline {

class MessageSink;

// How long each piece is: a number of seconds, or a time asked for each file
// when its turn comes (the menu's " Split Every X").
class SplitInterval
{
public:
    SplitInterval() = default;
    static SplitInterval every(qint64 seconds) { return SplitInterval(seconds, false); }
    static SplitInterval askEachFile() { return SplitInterval(0, true); }

    // The interval of the menu's entry `index` (" Split Every 5:00", " Split
    // Every X"): its time text, read as the menu has always read it. No
    // selection (-1) has an empty time, which is reported through `messages`
    // like any unreadable time, and gives 0 seconds.
    static SplitInterval fromMenuIndex(int index, MessageSink &messages);

    // A time typed on the command line: M:SS, H:MM:SS or a whole number of
    // seconds. Nothing when it is not one of those or not above zero.
    static std::optional<SplitInterval> parse(const QString &text);

    bool asksEachFile() const { return m_ask; }
    qint64 seconds() const { return m_seconds; }
    bool isUsable() const { return m_ask || m_seconds > 0; }

private:
    SplitInterval(qint64 seconds, bool ask) : m_seconds(seconds), m_ask(ask) {}
    qint64 m_seconds = 0;
    bool m_ask = false;
};

} // namespace tessaline
