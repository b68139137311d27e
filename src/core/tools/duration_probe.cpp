#include "core/tools/duration_probe.h"

#include <QLocale>
#include <QRegularExpression>
#include <clocale>
#include <cstring>
#include <langinfo.h>

// The header uses size_t without including its definition.
#include <MediaInfoDLL/MediaInfoDLL_Static.h>
#include <cstddef>

namespace tessaline {

double durationFromMilliseconds(const QString &text)
{
    static const QRegularExpression leading(QStringLiteral("^\\d+(\\.\\d+)?"));
    const QRegularExpressionMatch match = leading.match(text);
    if (!match.hasMatch())
        return 0;
    const double milliseconds = QLocale::c().toDouble(match.captured(0));
    return milliseconds > 0 ? milliseconds / 1000 : 0;
}

double probeDuration(const QString &path)
{
    // Without UNICODE the C interface takes and gives UTF-8 texts.
    void *handle = MediaInfo_New();
    if (!handle)
        return 0;
    MediaInfo_Open(handle, path.toUtf8().constData());
    // The returned text lives only until the next call on the handle.
    const char *duration = MediaInfo_Get(handle, MediaInfo_Stream_General, 0, "Duration",
                                         MediaInfo_Info_Text, MediaInfo_Info_Name);
    const QString text = duration ? QString::fromUtf8(duration) : QString();
    MediaInfo_Close(handle);
    MediaInfo_Delete(handle);
    return durationFromMilliseconds(text);
}

void ensureUtf8Locale()
{
    const char *codeset = nl_langinfo(CODESET);
    if (codeset && std::strcmp(codeset, "UTF-8") == 0)
        return;
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

} // namespace tessaline
