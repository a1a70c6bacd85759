// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/failure_reason.h"

#include "common/text.h"
#include "host/file_errors.h"
#include "host/text_reader.h"
#include "host/dos_path.h"

std::string failure_reason(std::string_view path, int error) {
  std::string reason = host::error_text(error);
  // A host path is shown as it was given already: it is where the file was looked for.
  if (host::is_not_found(error) && !path.starts_with('/'))
    reason += " - looked for at " + shown(host::resolve(path));
  return reason;
}

std::string open_failure_reason(std::string_view path, const host::TextReader& in, std::string_view what) {
  // Neither can be read as a text: one waits for a writer, the other never ends.
  switch (in.kind()) {
    case host::TextReader::Kind::Fifo: return "is a FIFO, not a " + std::string(what);
    case host::TextReader::Kind::Device: return "is a device, not a " + std::string(what);
    case host::TextReader::Kind::Socket: return "is a socket, not a " + std::string(what);
    default: return failure_reason(path, in.error());
  }
}
