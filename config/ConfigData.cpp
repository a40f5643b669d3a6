/*
 * Replaces a whole configuration with the built-in starting values; the $ words in the texts are
 * stored literally.
 */
#include "config/ConfigData.h"

namespace tavio {

void SetDefaults(ConfigData& data) {
  // The initializers must follow the order in which ConfigData declares its fields, and a field
  // left out here would become empty.
  data = ConfigData{
      .PodCode = L"",
      .Callers = L"",
      .RestoreRelayState = L"1",
      .CaseSensitive = L"1",
      .DisconnectCommand = L"DISTACCO utenza $POD",
      .RestoreCommand = L"RIPRISTINO utenza $POD",
      .StatusCommand = L"utenza $POD stato Input - Output",
      .ResetCommand = L"RESET utenza $POD",
      .DisconnectReply = L"utenza $POD distaccata - Input=$IN - Output=$OUT",
      .RestoreReply = L"utenza $POD ripristinata - Input=$IN - Output=$OUT",
      .StatusReply = L"utenza $POD stato - Input=$IN - Output=$OUT",
      .ResetReply = L"utenza $POD RESET $ESITO - Input=$IN - Output=$OUT",
  };
}

}  // namespace tavio
