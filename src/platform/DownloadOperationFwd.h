#pragma once

#include <memory>

namespace platform {

// A background transfer into a file; defined by the transfer service.
class DownloadOperation;
using DownloadOperationPtr = std::shared_ptr<DownloadOperation>;

} // namespace platform
