// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/services/busy_pointer.h"
#include "core/services/message_sink.h"
#include "core/services/progress_sink.h"

#include <QStringList>

// Records what a run shows, so that tests can read the messages and bar states.
class RecordingSink : public tessaline::MessageSink
{
public:
    void information(const QString &text) override { infos << text; }
    void errorReport(const QString &text) override { reports << text; }
    QStringList infos;
    QStringList reports;
};

class RecordingBar : public tessaline::ProgressSink
{
public:
    int value() const override { return m_value; }
    void setValue(int value) override
    {
        m_value = value;
        values << value;
    }
    QString text() const override { return m_text; }
    void setText(const QString &text) override
    {
        m_text = text;
        texts << text;
    }
    QList<int> values;
    QStringList texts;

private:
    int m_value = 0;
    QString m_text = QStringLiteral("Progress Bar");
};

class RecordingPointer : public tessaline::BusyPointer
{
public:
    bool isBusy() const override { return busy; }
    void setBusy(bool value) override
    {
        busy = value;
        changes << value;
    }
    bool busy = false; // a test may set it: a pointer the code under test did not change
    QList<bool> changes;
};
