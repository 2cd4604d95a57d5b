// The service facade of AuthenticationManager: what only the account knows
// (sign-in, the character's instance, sign-out on an authentication failure)
// added to each REST call.
#include "AuthenticationManager.h"

#include "characters/PetCharacterPlugin.h"

namespace quorril {

// Throws before any request when signed out or when no token is held in memory.
void AuthenticationManager::requireSignedInWithToken() const
{
    if (!m_isAuthenticated || !m_currentToken)
        throw AppAPIError(AppAPIError::Kind::authenticationRequired);
}

QCoro::Task<std::optional<QString>> AuthenticationManager::currentDeviceIMEI()
{
    // Fetches the instances only when no usable imei exists; any refresh failure is swallowed, and
    // the second lookup decides the result.
    if (auto identity = normalizedCurrentCharacterIMEI())
        co_return identity;
    try {
        co_await refreshCharacterInfos();
    } catch (const std::exception &) {
        // The refresh signs out by itself when the session is gone; the caller
        // treats a missing identity as a missing character instance.
    }
    co_return normalizedCurrentCharacterIMEI();
}

QCoro::Task<ChatHistoryPage> AuthenticationManager::fetchChatHistoryPage(QString deviceIMEI, QDateTime snapshotDate,
                                                                         qint64 page)
{
    // loadType and pageSize keep their defaults of 0 and 10; only the device, date and page come
    // from the caller.
    ChatHistoryRequest body;
    body.deviceId = deviceIMEI;
    body.dateStr = AppAPIClient::formatChatHistoryDate(snapshotDate);
    body.page = page;
    co_return co_await signingOutOnAuthenticationFailure(m_apiClient->requestJSON<ChatHistoryPage>(
        QString::fromLatin1("/ai/agent/queryUserChatHistory"), QString::fromLatin1("POST"), body, true));
}

QCoro::Task<ZavuriConversationImageInfo> AuthenticationManager::fetchZavuriConversationImage(
    ZavuriConversationImageKind kind, QString deviceIMEI)
{
    // Called outside the wrapper, so this failure signs nothing out and leaves hasSessionExpired
    // unchanged.
    requireSignedInWithToken();
    co_return co_await signingOutOnAuthenticationFailure(m_apiClient->fetchZavuriConversationImage(kind, deviceIMEI));
}

QCoro::Task<QList<MeditationGuidance>> AuthenticationManager::fetchMeditationGuidances(AppLanguage language)
{
    MeditationGuidanceRequest body;
    // Any language other than chinese selects type 101.
    body.guidanceMeditationType = language == AppLanguage::chinese ? 1 : 101;
    co_return co_await signingOutOnAuthenticationFailure(m_apiClient->requestAllPages(
        QString::fromLatin1("/ai/agent/listMeditationGuidancesByMeditationType"), body,
        &MeditationGuidancePage::guidances));
}

QCoro::Task<SkipToNextMusicResponse> AuthenticationManager::skipToNextMusicAndPlay(PetCharacter character,
                                                                                   qint64 audioQueryType)
{
    // The sign-in check comes before the instance lookup, so a signed-out call fails with
    // authenticationRequired rather than missingDeviceIdentifier.
    requireSignedInWithToken();
    const auto info = characterInfo(character);
    // An empty imei counts as missing here, but one of only spaces passes, unlike in
    // normalizedCurrentCharacterIMEI.
    if (!info || !info->imei || info->imei->isEmpty())
        throw AppAPIError(AppAPIError::Kind::missingDeviceIdentifier);
    const PetCharacterPlugin &plugin = character.plugin();
    SkipToNextMusicRequest body;
    body.deviceId = *info->imei; // as stored, not trimmed
    // The request type and role name come from the character's plugin, not from the stored
    // instance.
    body.opusVoiceChatRequestType = plugin.voiceChatRequestType();
    body.roleName = plugin.voiceChatRoleName();
    body.audioQueryType = audioQueryType;
    co_return co_await signingOutOnAuthenticationFailure(m_apiClient->skipToNextMusicAndPlay(body));
}

QCoro::Task<QList<BuddhaSutraAudio>> AuthenticationManager::fetchAllBuddhaSutraRecitationAudios()
{
    requireSignedInWithToken();
    co_return co_await signingOutOnAuthenticationFailure(m_apiClient->fetchAllBuddhaSutraRecitationAudios());
}

} // namespace quorril
