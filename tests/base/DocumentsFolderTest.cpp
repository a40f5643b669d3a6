// The Documents folder both front ends take, in the environments a Linux
// session may give it.
#include "base/DocumentsFolder.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/DocumentsEnvironments.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

#ifndef _WIN32
class DocumentsFolderIn : public testing::TestWithParam<DocumentsEnvironment> {};

TEST_P(DocumentsFolderIn, IsTheFolderTheEnvironmentNames) {
  const TempDir scratch("tavio-documents");
  const AppliedDocumentsEnvironment environment(GetParam(), scratch.Path());
  EXPECT_EQ(DocumentsFolder(), environment.Expected());
}

INSTANTIATE_TEST_SUITE_P(Linux, DocumentsFolderIn, testing::ValuesIn(kDocumentsEnvironments),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
}  // namespace tavio::test
