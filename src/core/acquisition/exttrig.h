#pragma once
// Setup, Options, "&External Trigger Setting": the trigger dialog and, after OK, the channels
// armed at once (or an ordinary measurement started when no channel waits for the trigger).
namespace core {

void ExternalTriggerSetting1Click();

} // namespace core
