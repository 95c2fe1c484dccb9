// SPDX-License-Identifier: MIT
#include "halvark_core/api_keys/api_key_store.h"

using namespace Qt::StringLiterals;

// Joins a fixed prefix and the provider's key; changing either orphans stored entries.
QString ApiKeyStore::entryName(AiProvider provider)
{
    return u"halvark_api_key_"_s + ai_provider::key(provider);
}
