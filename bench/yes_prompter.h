#pragma once
// A prompter for benchmarks: installed for its lifetime, it answers every question "Ja"
// without showing it, so that a question's span is what the program adds to it.
#include "platform/prompter.h"

class YesPrompter : public platform::Prompter {
public:
    YesPrompter() : m_old(platform::SetPrompter(this)) {}
    ~YesPrompter() override { platform::SetPrompter(m_old); }
    YesPrompter(const YesPrompter&) = delete;
    YesPrompter& operator=(const YesPrompter&) = delete;
    platform::PromptAnswer Prompt(QWidget*, const QString&, const QString&, platform::PromptIcon,
                                  platform::PromptButtons) override
    {
        return platform::PromptAnswer::Yes;
    }

private:
    platform::Prompter* m_old;
};
