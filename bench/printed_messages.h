// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/services/platform_services.h"

#include <cstdio>

// The benchmarks' message boxes: every text goes to stderr, every question
// gets the answer the benchmark chose.
class PrintedMessages : public tessaline::MessageBoxes
{
public:
    explicit PrintedMessages(bool answer = true) : m_answer(answer) {}
    void information(const QString &text) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void errorReport(const QString &text) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    bool question(const QString &) override { return m_answer; }

private:
    bool m_answer;
};
