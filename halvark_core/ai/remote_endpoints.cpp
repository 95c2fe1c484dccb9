// SPDX-License-Identifier: MIT
#include "halvark_core/ai/remote_endpoints.h"

#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace remote_endpoints {
namespace {

// Supplies each remote address from its environment variable, or a built-in default. The variable
// is read on every call and nothing is cached, so what replaceForThisProcess() writes is seen by
// the next call. The names in its switch must therefore stay equal to those the address functions
// read.
QString fromEnvironment(const char* variable, const QString& fallback)
{
    // Trimming first makes a variable of only white space count as unset.
    const QString value = qEnvironmentVariable(variable).trimmed();
    return value.isEmpty() ? fallback : value;
}

} // namespace

QString openAi()
{
    return fromEnvironment("QUELLOR_OPENAI_BASE_URL", u"https://api.openai.com/v1"_s);
}

QString anthropic()
{
    return fromEnvironment("QUELLOR_ANTHROPIC_BASE_URL", u"https://api.anthropic.com/v1"_s);
}

QString gemini()
{
    return fromEnvironment("QUELLOR_GEMINI_BASE_URL",
                           u"https://generativelanguage.googleapis.com/v1beta"_s);
}

QString xai()
{
    return fromEnvironment("QUELLOR_XAI_BASE_URL", u"https://api.x.ai/v1"_s);
}

QString openRouter()
{
    return fromEnvironment("QUELLOR_OPENROUTER_BASE_URL", u"https://openrouter.ai/api/v1"_s);
}

QString pricingFeed()
{
    return fromEnvironment("QUELLOR_PRICING_FEED_URL", u"https://models.dev/api.json"_s);
}

bool replaceForThisProcess(AiProvider provider, const QString& url)
{
    const char* variable = nullptr;
    switch (provider) {
    case AiProvider::openai:
        variable = "QUELLOR_OPENAI_BASE_URL";
        break;
    case AiProvider::anthropic:
        variable = "QUELLOR_ANTHROPIC_BASE_URL";
        break;
    case AiProvider::gemini:
        variable = "QUELLOR_GEMINI_BASE_URL";
        break;
    case AiProvider::grok:
        variable = "QUELLOR_XAI_BASE_URL";
        break;
    default:
        return false;
    }
    // A blank address brings the default back, because fromEnvironment() ignores blank values. The
    // result is false when the variable could not be set.
    return qputenv(variable, url.trimmed().toUtf8());
}

} // namespace remote_endpoints
