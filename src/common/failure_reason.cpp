#include "common/failure_reason.h"

#include "common/text.h"
#include "host/dos_file.h"
#include "host/dos_path.h"

std::string failure_reason(std::string_view path, int error) {
  std::string reason = host::error_text(error);
  // A host path is shown as it was given already: it is where the file was looked for.
  if (host::is_not_found(error) && !path.starts_with('/'))
    reason += " - looked for at " + shown(host::resolve(path));
  return reason;
}
