// The test suite lives in a DLL so that the bridge inside it has a module
// folder of its own; the scenario host calls this.
#include <gtest/gtest.h>

extern "C" __declspec(dllexport) int AnveloSuite_Run(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
