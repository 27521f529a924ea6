// The device model through a real Java VM (-Xcheck:jni): the host's class nuvsdk.NuvmediaAudio
// loads the service library with System.load and calls its native SetAndroidDeviceModel; a model
// beginning with "SM-" makes a later MMAInit without a device name give the engine
// "JAVASTRATEGY". Whatever the VM's JNI checks report is caught through its vfprintf hook.
#include <string>

#include "audio_test_util.h"
#include "nuv_test_jvm.h"

namespace audiotest {
namespace {

std::string VmText()
{
    return nuvtest::TestJvm::Text();
}

// The host's class, with the service library loaded, and its native method.
class Jvm {
public:
    static Jvm &Get()
    {
        static Jvm vm;
        return vm;
    }
    JNIEnv *env = nullptr;
    jclass cls = nullptr;
    jmethodID setModel = nullptr;

private:
    Jvm()
    {
        nuvtest::TestJvm &vm = nuvtest::TestJvm::Get(JVM_CLASS_PATH);
        env = vm.env;
        cls = vm.LoadWith("nuvsdk/NuvmediaAudio", ZEV_SVC_AUDIO_LIB);
        if (cls != nullptr) {
            setModel =
                env->GetStaticMethodID(cls, "SetAndroidDeviceModel", "(Ljava/lang/String;)I");
        }
    }
};

// SetAndroidDeviceModel called from Java with `model` (null for a null reference).
jint ReportModel(const char *model)
{
    JNIEnv *env = Jvm::Get().env;
    jstring s = model != nullptr ? env->NewStringUTF(model) : nullptr;
    jint r = env->CallStaticIntMethod(Jvm::Get().cls, Jvm::Get().setModel, s);
    EXPECT_FALSE(env->ExceptionCheck());
    if (s != nullptr) {
        env->DeleteLocalRef(s);
    }
    return r;
}

std::string EngineDeviceName(const char *callerDevice)
{
    tagMMAINITPARAMS init = InitParams(nullptr, callerDevice);
    EXPECT_EQ(MMAInit(&init), 0u);
    _ZEV_INITPARAMS_STRU rec;
    memset(&rec, 0, sizeof(rec));
    EXPECT_EQ(ZevAudioSim_GetInitRecord(&rec), 0);
    EXPECT_EQ(MMAExit(), 0u);
    return std::string(rec.szDeviceName, strnlen(rec.szDeviceName, sizeof(rec.szDeviceName)));
}

using DeviceModelJvmTest = SinksTest;

TEST_F(DeviceModelJvmTest, ModelsFromJavaAndTheEngineDeviceName)
{
    ASSERT_NE(Jvm::Get().env, nullptr) << "the Java VM did not start: " << VmText();
    ASSERT_NE(Jvm::Get().setModel, nullptr) << "class or library not loaded: " << VmText();

    struct Case {
        const char *model;
        const char *line;  // logged by the service; null: nothing reaches it
    };
    const std::string longModel = "SM-" + std::string(98, 'x');  // 101 characters
    const Case refused[] = {
        {nullptr, nullptr},
        {"SM", "invalid input param"},
        {longModel.c_str(), "invalid input param"},
        {"XY-A1", "Android device model:XY-A1"},
        {"sm-a1", "Android device model:sm-a1"},
    };
    for (const Case &c : refused) {
        LogSink::Get().Clear();
        EXPECT_EQ(ReportModel(c.model), 0) << (c.model ? c.model : "null");
        if (c.line == nullptr) {
            EXPECT_TRUE(LogSink::Get().Lines().empty()) << LogSink::Get().Dump();
        } else {
            EXPECT_EQ(LogSink::Get().Count(c.line), 1u) << LogSink::Get().Dump();
        }
    }
    // The C entry's own results for the same texts.
    EXPECT_EQ(MMASetAndroidDeviceModel(nullptr), 1u);
    EXPECT_EQ(MMASetAndroidDeviceModel("SM"), 1u);
    EXPECT_EQ(MMASetAndroidDeviceModel(longModel.c_str()), 1u);
    EXPECT_EQ(MMASetAndroidDeviceModel(("XY-" + std::string(97, 'x')).c_str()), 0u);  // 100
    EXPECT_EQ(MMASetAndroidDeviceModel("XY-A1"), 0u);
    EXPECT_EQ(EngineDeviceName(""), "");

    EXPECT_EQ(ReportModel("SM-A1"), 0);
    EXPECT_EQ(EngineDeviceName(""), "JAVASTRATEGY");
    EXPECT_EQ(EngineDeviceName("dev1"), "dev1");  // the caller's name comes first
    // "SM-" alone counts, and nothing clears the flag.
    EXPECT_EQ(ReportModel("SM-"), 0);
    EXPECT_EQ(ReportModel("XY-A1"), 0);
    EXPECT_EQ(EngineDeviceName(""), "JAVASTRATEGY");

    EXPECT_EQ(VmText().find("WARNING"), std::string::npos) << VmText();
    EXPECT_EQ(VmText().find("FATAL"), std::string::npos) << VmText();
}

}  // namespace
}  // namespace audiotest
