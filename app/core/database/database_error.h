// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/message_exception.h"

#include <QByteArray>

// A database operation failed (the file could not be opened or migrated, or a statement
// failed). Reaches the caller through the operation's future.
class DatabaseError : public MessageException<DatabaseError> {
public:
    using MessageException::MessageException;
};
