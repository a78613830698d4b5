#pragma once
// The guard before the system writes a file the user names (an index, an
// exported or written log, any further output of a run): the output must not
// destroy a file the user has.
//
// An output is refused when
//  - it names one of the inputs: the same file however it is reached (the
//    same path, another spelling of it, a hard link, a symbolic link to it);
//    files are compared by device and inode, symbolic links resolved;
//  - it exists and is not a regular file: a folder, a symbolic link (even
//    one to a regular file: writing would go through it or replace it), a
//    device, a FIFO or a socket;
//  - it exists and the user may not write it (replacing it would take a
//    file the user could not change);
//  - another output of the same run names the same file (existing files by
//    device and inode, new ones by their folder's device and inode and their
//    name in it).
// A missing output whose folder exists may be written; a missing input is no
// file and names nothing. Paths are the file system's names (bytes); empty
// paths are skipped.
//
// The check looks once: it guards against mistakes, not against another
// process that swaps files between the check and the write. Writers still
// create their temporary files exclusively (O_EXCL) beside the output.
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace kvr {

// Why the output may not be written; empty when it may. The reason is a
// Portuguese phrase (Windows-1252) such as "é um dos arquivos de entrada".
std::string OutputRefusal(const std::string& output, const std::vector<std::string>& inputs,
                          const std::vector<std::string>& otherOutputs = {});

// The error text of every output that cannot be written, in Portuguese:
// `Não foi possível gravar "<shown path>": <reason>`.
std::string CannotWriteText(const std::string& shownPath, const std::string& reason);
// The error of an output that cannot be written: that text, and the cause
// TErrorCause::OutputFailed.
Exception CannotWriteError(const std::string& shownPath, const std::string& reason);

// Raises kvr::Exception with CannotWriteText (the path shown as a text, see
// TextOfOsPath) when OutputRefusal gives a reason.
void GuardOutput(const std::string& output, const std::vector<std::string>& inputs,
                 const std::vector<std::string>& otherOutputs = {});

// GuardOutput for each of a run's outputs, in order, against the inputs, the
// other outputs and the files the run writes by itself (a temporary file of
// a fixed name); the first refusal raises.
void GuardOutputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
                  const std::vector<std::string>& writtenByRun = {});

}  // namespace kvr
