/*
 * Runs RedactSecrets over whole command lines and addresses and compares the complete result, so
 * the untouched text around a masked value is pinned as firmly as the mask.
 */
#include <gtest/gtest.h>

#include "Text/SecretRedaction.h"

TEST(RedactSecrets, HidesTheValuesOfSecretParameters)
{
    // A bare value ends at a space, '&' or ';', a wrapped one at its closing bracket or quote. An
    // unclosed '[' is masked through to the end of the text, bracket included.
    const std::pair<std::string, std::string> cases[] = {
        {"\"/opt/bridge\" serverurl=[https://x/] key=[abc123] port=[24000] token=[t0k3n] language=[cs]",
            "\"/opt/bridge\" serverurl=[https://x/] key=[***] port=[24000] token=[***] language=[cs]"},
        {"https://x/tool?software=archicad&key=abc&platform=linux", "https://x/tool?software=archicad&key=***&platform=linux"},
        {"prog --password hunter2 --verbose", "prog --password *** --verbose"},
        {"prog -client_secret \"s e c\" rest", "prog -client_secret \"***\" rest"},
        {"prog --get-password --output=\"/tmp/p.bin\"", "prog --get-password --output=\"/tmp/p.bin\""},
        {"prog access_token=abc;next API_KEY:xyz", "prog access_token=***;next API_KEY:***"},
        {"prog remote_debugging_port=[0] keeprunning", "prog remote_debugging_port=[0] keeprunning"},
        {"prog token=", "prog token="},
        {"prog token=[unterminated", "prog token=***"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(RedactSecrets(text), expected) << text;
}
