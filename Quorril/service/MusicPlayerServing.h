#pragma once

#include "ContentRecords.h"
#include "characters/PetCharacter.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace quorril {

// Streamed tracks chosen by the service and the sutra-recitation catalogue.
class MusicPlayerServing {
public:
    virtual ~MusicPlayerServing() = default;
    virtual bool isMusicPlayerAuthenticated() const = 0;
    // audioQueryType: 0 healing music, 1 singing bowls. Throws AppAPIError.
    virtual QCoro::Task<SkipToNextMusicResponse> skipToNextMusicAndPlay(PetCharacter character,
                                                                        qint64 audioQueryType) = 0;
    // The whole catalogue, every page; throws AppAPIError.
    virtual QCoro::Task<QList<BuddhaSutraAudio>> fetchAllBuddhaSutraRecitationAudios() = 0;
};

} // namespace quorril
