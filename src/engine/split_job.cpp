#include "engine/split_job.h"

namespace tessaline {

class SplitJob::Private
{
public:
    SplitJobIo io;
    bool busy = false;
};

SplitJob::SplitJob(SplitJobIo io, QObject *parent) : QObject(parent), d(new Private{std::move(io)})
{
}

SplitJob::~SplitJob() { delete d; }

SplitResult SplitJob::run() { return {}; }

bool SplitJob::isBusy() const { return d->busy; }

void SplitJob::cancel() {}

} // namespace tessaline
