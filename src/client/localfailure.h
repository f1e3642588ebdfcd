#pragma once

#include "client/connection.h"

#include <QLocalSocket>

namespace tessarix {

// Both the blocking and the asynchronous connections sort Qt's socket errors this way, so that a
// window and the console say the same about one failure.
LocalFailure classifyLocalFailure(QLocalSocket::LocalSocketError error);

}  // namespace tessarix
