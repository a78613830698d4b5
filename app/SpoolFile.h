#pragma once
// A file for data the window keeps only while it runs (the log spool, the
// last run's findings): it has no name in the temporary folder, so nothing
// of it remains however the program ends, a kill included
// (platform/TemporaryFiles.h, CreateAnonymousFile).
#include <QFile>
#include <QString>
#include <memory>

namespace kvr {

// The open file (read and write, empty); none, with the system's reason,
// when it could not be made.
std::unique_ptr<QFile> OpenSpoolFile(QString& reason);

// The reason, in Portuguese, of the call on a spool file that just failed,
// from the errno it left (a full disk, a file-size limit).
QString SpoolFailureReason();

}  // namespace kvr
