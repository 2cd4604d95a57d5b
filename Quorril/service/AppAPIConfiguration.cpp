/*
 * Hands on the REST base address supplied by ServiceEndpoints, unchanged.
 */
#include "AppAPIConfiguration.h"

#include "foundation/ServiceEndpoints.h"

namespace quorril {

QUrl AppAPIConfiguration::baseURL()
{
    return ServiceEndpoints::restBaseUrl();
}

} // namespace quorril
