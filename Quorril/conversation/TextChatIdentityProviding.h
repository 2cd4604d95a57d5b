#pragma once

// TextChatIdentityProviding is declared with the chat client's interface.
#include "TextChatServing.h"
