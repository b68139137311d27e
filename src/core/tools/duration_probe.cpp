// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/duration_probe.h"

#include <QLocale>
#include <QRegularExpression>
#include <clocale>
#include <cstring>
#include <dlfcn.h>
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

namespace {

// libMediaInfo brings some forty libraries with it (network, TLS, XML):
// linked, they would be loaded and relocated at every start, which takes a
// cut of a few FLAC files longer than the cut itself may. They are loaded
// once, the first time a duration is asked of MediaInfo. Without UNICODE the
// C interface takes and gives UTF-8 texts (the "A" functions).
struct MediaInfoLibrary
{
    decltype(&MediaInfoA_New) create = nullptr;
    decltype(&MediaInfoA_Open) open = nullptr;
    decltype(&MediaInfoA_Get) get = nullptr;
    decltype(&MediaInfoA_Close) close = nullptr;
    decltype(&MediaInfoA_Delete) destroy = nullptr;
    decltype(&MediaInfoA_Option) option = nullptr; // only for the version
};

template <typename Function> bool resolve(void *library, const char *name, Function *function)
{
    *function = reinterpret_cast<Function>(dlsym(library, name));
    return *function != nullptr;
}

const MediaInfoLibrary *mediaInfo()
{
    static const MediaInfoLibrary *const loaded = []() -> const MediaInfoLibrary * {
        void *library = dlopen("libmediainfo.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        static MediaInfoLibrary functions;
        const bool complete = resolve(library, "MediaInfoA_New", &functions.create) &&
                              resolve(library, "MediaInfoA_Open", &functions.open) &&
                              resolve(library, "MediaInfoA_Get", &functions.get) &&
                              resolve(library, "MediaInfoA_Close", &functions.close) &&
                              resolve(library, "MediaInfoA_Delete", &functions.destroy);
        resolve(library, "MediaInfoA_Option", &functions.option);
        return complete ? &functions : nullptr;
    }();
    return loaded;
}

} // namespace

double probeDuration(const QString &path)
{
    const MediaInfoLibrary *library = mediaInfo();
    if (!library)
        return 0;
    void *handle = library->create();
    if (!handle)
        return 0;
    library->open(handle, path.toUtf8().constData());
    // The returned text lives only until the next call on the handle.
    const char *duration = library->get(handle, MediaInfo_Stream_General, 0, "Duration",
                                        MediaInfo_Info_Text, MediaInfo_Info_Name);
    const QString text = duration ? QString::fromUtf8(duration) : QString();
    library->close(handle);
    library->destroy(handle);
    return durationFromMilliseconds(text);
}

QString mediaInfoVersion()
{
    const MediaInfoLibrary *library = mediaInfo();
    if (!library || !library->option)
        return QString();
    // "MediaInfoLib - v23.04": the version is the text after " - v".
    const char *text = library->option(nullptr, "Info_Version", "");
    const QString version = text ? QString::fromUtf8(text) : QString();
    const qsizetype at = version.lastIndexOf(QLatin1String(" - v"));
    return at >= 0 ? version.mid(at + 4) : version;
}

void ensureUtf8Locale()
{
    const char *codeset = nl_langinfo(CODESET);
    if (codeset && std::strcmp(codeset, "UTF-8") == 0)
        return;
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

} // namespace tessaline
