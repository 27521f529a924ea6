// The Java bridge of the video service inside a real Java VM (-Xcheck:jni): our classes
// nuvsdk.Nuvmedia (instance native methods and the codec-change callback), nuvsdk.
// VideoCallBackParam and zentaclient.sdk.Nuvmedia (static native methods) call the bridge's
// entries, bound with RegisterNatives, while the service runs on the engine stand-in. The
// Android log lines are read through the log library's logger hook, the video log through the
// host log sink.

#include <optional>
#include <thread>

#include "nuv_android_log.h"
#include "nuv_test_jvm.h"
#include "sv_test.h"
#include "video_callback.h"

extern "C" {
jint Java_nuvsdk_Nuvmedia_SetAndroidObjectsForVideo(JNIEnv *, jobject, jobject);
jint Java_zentaclient_sdk_Nuvmedia_SetAndroidObjectsForVideo(JNIEnv *, jobject, jobject);
jint Java_nuvsdk_Nuvmedia_SetShowBitmap(JNIEnv *, jobject, jbyteArray, jint, jint);
jint Java_zentaclient_sdk_Nuvmedia_SetShowBitmap(JNIEnv *, jobject, jbyteArray, jint, jint);
jint Java_nuvsdk_Nuvmedia_ControlVideoRemoteRender(JNIEnv *, jobject, jfloat, jfloat, jfloat);
jint Java_nuvsdk_Nuvmedia_ControlDataRemoteRender(JNIEnv *, jobject, jfloat, jfloat, jfloat);
}

namespace {

using svtest::ServiceTest;
using svtest::VideoLogCapture;

// The VM with both host classes bound to the bridge.
struct Java {
    static Java &Get()
    {
        static Java java;
        return java;
    }
    JavaVM *vm = nullptr;
    JNIEnv *env = nullptr;
    jclass nuvmedia = nullptr;  // nuvsdk.Nuvmedia
    jclass zenta = nullptr;     // zentaclient.sdk.Nuvmedia
    jclass object = nullptr;    // java.lang.Object
    bool ready = false;

    jclass Global(const char *name)
    {
        jclass local = env->FindClass(name);
        if (local == nullptr) {
            env->ExceptionDescribe();
            return nullptr;
        }
        auto cls = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        return cls;
    }

private:
    Java()
    {
        nuvtest::TestJvm &jvm = nuvtest::TestJvm::Get(JVM_CLASS_PATH);
        vm = jvm.vm;
        env = jvm.env;
        if (env == nullptr) {
            return;
        }
        nuvmedia = Global("nuvsdk/Nuvmedia");
        zenta = Global("zentaclient/sdk/Nuvmedia");
        object = Global("java/lang/Object");
        if (nuvmedia == nullptr || zenta == nullptr || object == nullptr) {
            return;
        }
        const JNINativeMethod instanceEntries[] = {
            {const_cast<char *>("SetAndroidObjectsForVideo"),
             const_cast<char *>("(Ljava/lang/Object;)I"),
             reinterpret_cast<void *>(&Java_nuvsdk_Nuvmedia_SetAndroidObjectsForVideo)},
            {const_cast<char *>("SetShowBitmap"), const_cast<char *>("([BII)I"),
             reinterpret_cast<void *>(&Java_nuvsdk_Nuvmedia_SetShowBitmap)},
            {const_cast<char *>("ControlVideoRemoteRender"), const_cast<char *>("(FFF)I"),
             reinterpret_cast<void *>(&Java_nuvsdk_Nuvmedia_ControlVideoRemoteRender)},
            {const_cast<char *>("ControlDataRemoteRender"), const_cast<char *>("(FFF)I"),
             reinterpret_cast<void *>(&Java_nuvsdk_Nuvmedia_ControlDataRemoteRender)},
        };
        const JNINativeMethod staticEntries[] = {
            {const_cast<char *>("SetAndroidObjectsForVideo"),
             const_cast<char *>("(Ljava/lang/Object;)I"),
             reinterpret_cast<void *>(&Java_zentaclient_sdk_Nuvmedia_SetAndroidObjectsForVideo)},
            {const_cast<char *>("SetShowBitmap"), const_cast<char *>("([BII)I"),
             reinterpret_cast<void *>(&Java_zentaclient_sdk_Nuvmedia_SetShowBitmap)},
        };
        ready = env->RegisterNatives(nuvmedia, instanceEntries, 4) == JNI_OK &&
                env->RegisterNatives(zenta, staticEntries, 2) == JNI_OK;
    }
};

class BridgeTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ASSERT_TRUE(Java::Get().ready)
            << "the Java VM or our classes: " << nuvtest::TestJvm::Text();
        env_ = Java::Get().env;
        SetAnswer(-1, -1, -1, false);
    }
    void TearDown() override
    {
        EXPECT_TRUE(nuvtest::TestJvm::Clean()) << nuvtest::TestJvm::Text();
        ServiceTest::TearDown();
    }

    jobject NewObject(jclass cls)
    {
        jmethodID init = env_->GetMethodID(cls, "<init>", "()V");
        jobject o = env_->NewObject(cls, init);
        EXPECT_FALSE(env_->ExceptionCheck());
        return o;
    }
    // nuvsdk.Nuvmedia receiver.SetAndroidObjectsForVideo(context)
    jint SetObjects(jobject receiver, jobject context)
    {
        jmethodID m = env_->GetMethodID(Java::Get().nuvmedia, "SetAndroidObjectsForVideo",
                                        "(Ljava/lang/Object;)I");
        jint r = env_->CallIntMethod(receiver, m, context);
        EXPECT_FALSE(env_->ExceptionCheck());
        return r;
    }
    // zentaclient.sdk.Nuvmedia.SetAndroidObjectsForVideo(context)
    jint SetObjectsStatic(jobject context)
    {
        jmethodID m = env_->GetStaticMethodID(Java::Get().zenta, "SetAndroidObjectsForVideo",
                                              "(Ljava/lang/Object;)I");
        jint r = env_->CallStaticIntMethod(Java::Get().zenta, m, context);
        EXPECT_FALSE(env_->ExceptionCheck());
        return r;
    }
    void SetStatic(const char *name, const char *sig, jint v)
    {
        jfieldID f = env_->GetStaticFieldID(Java::Get().nuvmedia, name, sig);
        if (sig[0] == 'Z') {
            env_->SetStaticBooleanField(Java::Get().nuvmedia, f, v != 0 ? JNI_TRUE : JNI_FALSE);
        } else {
            env_->SetStaticIntField(Java::Get().nuvmedia, f, v);
        }
    }
    jint GetStatic(const char *name)
    {
        jfieldID f = env_->GetStaticFieldID(Java::Get().nuvmedia, name, "I");
        return env_->GetStaticIntField(Java::Get().nuvmedia, f);
    }
    void SetAnswer(jint w, jint h, jint r, bool throws)
    {
        SetStatic("answerWidth", "I", w);
        SetStatic("answerHeight", "I", h);
        SetStatic("answerRate", "I", r);
        SetStatic("answerThrows", "Z", throws ? 1 : 0);
    }
    jobject Watch(jobject o)
    {
        jmethodID m = env_->GetStaticMethodID(Java::Get().nuvmedia, "watch",
                                              "(Ljava/lang/Object;)Ljava/lang/ref/WeakReference;");
        jobject weak = env_->CallStaticObjectMethod(Java::Get().nuvmedia, m, o);
        EXPECT_FALSE(env_->ExceptionCheck());
        return weak;
    }
    bool Collected(jobject weak)
    {
        jmethodID m = env_->GetStaticMethodID(Java::Get().nuvmedia, "collected",
                                              "(Ljava/lang/ref/WeakReference;)Z");
        bool gone = env_->CallStaticBooleanMethod(Java::Get().nuvmedia, m, weak) == JNI_TRUE;
        EXPECT_FALSE(env_->ExceptionCheck());
        return gone;
    }

    JNIEnv *env_ = nullptr;
};

struct Upcall {
    int result;
    int w, h, r;
    bool attachedAfter;
};

// A codec change asked on a fresh native thread with the values 640x360 at 15 fps (value
// `nullValue` 0..2 passed as a null pointer); whether that thread is still attached after.
Upcall ChangeOnThread(int type, int nullValue = -1)
{
    Upcall u{0, 640, 360, 15, false};
    std::thread t([&] {
        int *w = nullValue == 0 ? nullptr : &u.w;
        int *h = nullValue == 1 ? nullptr : &u.h;
        int *r = nullValue == 2 ? nullptr : &u.r;
        u.result = type == 1   ? NuvMediaChangeVideoCodec(800, 1280, w, h, r)
                   : type == 2 ? NuvMediaChangeDataCodec(800, 1280, w, h, r)
                               : NuvMediaChangeCodec(type, 800, 1280, w, h, r);
        JNIEnv *env = nullptr;
        u.attachedAfter = Java::Get().vm->GetEnv(reinterpret_cast<void **>(&env),
                                                 JNI_VERSION_1_4) != JNI_EDETACHED;
    });
    t.join();
    return u;
}

TEST_F(BridgeTest, HandOverAndCodecChangeUpcalls)
{
    // Nothing handed over yet.
    std::optional<nuvtest::AndroidLogCapture> droid;
    droid.emplace();
    EXPECT_EQ(ChangeOnThread(1).result, -1);
    EXPECT_EQ(NuvMediaAttachCurrentThread(), -1);
    EXPECT_EQ(NuvMediaDetachCurrentThread(), -1);
    std::string err = droid->Text();
    droid.reset();
    EXPECT_NE(err.find("W/VIDEO_CALLBACK: [VIDEO_CALLBACK]global java things null by "
                       "NuvMediaChangeCodec"),
              std::string::npos)
        << err;

    jobject app = NewObject(Java::Get().nuvmedia);
    droid.emplace();
    ASSERT_EQ(SetObjects(app, app), 0);
    err = droid->Text();
    droid.reset();
    EXPECT_NE(err.find("W/nuvsdk_nuvmedia: SetAndroidObjectsForVideo, g_JavaVM_video: "),
              std::string::npos)
        << err;
    ZEV_VIDEO_SIM_ENGINE engine{};
    ASSERT_EQ(ZevVideoSim_GetEngine(&engine), ZEV_V_OK);
    EXPECT_EQ(engine.pJavaVM, Java::Get().vm);
    ASSERT_NE(engine.pContext, nullptr);
    EXPECT_EQ(env_->GetObjectRefType(static_cast<jobject>(engine.pContext)), JNIGlobalRefType);
    EXPECT_TRUE(env_->IsSameObject(static_cast<jobject>(engine.pContext), app));

    struct Case {
        int type;
        jint answerW, answerH, answerR;
        bool throws;
        int result, w, h, r;
    };
    const Case cases[] = {
        {1, -1, -1, -1, false, 0, 640, 360, 15},       // -1 keeps
        {1, 640 * 2, 0, -1, false, 0, 1280, 360, 15},  // 0 keeps too
        {1, 1920, 1080, 30, false, 0, 1920, 1080, 30},
        {2, 320, 180, 10, false, 0, 320, 180, 10},
        {3, 320, 180, 10, false, -1, 640, 360, 15},
        {1, 320, 180, 10, true, -1, 640, 360, 15},  // a throwing callback changes nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.answerW));
        SetAnswer(c.answerW, c.answerH, c.answerR, c.throws);
        SetStatic("lastType", "I", 0);
        Upcall u = ChangeOnThread(c.type);
        EXPECT_EQ(u.result, c.result);
        EXPECT_EQ(u.w, c.w);
        EXPECT_EQ(u.h, c.h);
        EXPECT_EQ(u.r, c.r);
        EXPECT_FALSE(u.attachedAfter) << "the call detaches the thread it attached";
        EXPECT_EQ(GetStatic("lastType"), c.type <= 2 ? c.type : 0);
        if (c.type <= 2) {
            EXPECT_EQ(GetStatic("lastBitRate"), 800);
            EXPECT_EQ(GetStatic("lastMaxSize"), 1280);
            EXPECT_EQ(GetStatic("lastParamWidth"), -1) << "the record starts at -1";
        }
    }
    // Null value pointers.
    SetAnswer(100, 100, 100, false);
    SetStatic("calls", "I", 0);
    for (int nullValue : {0, 1, 2}) {
        Upcall u = ChangeOnThread(1, nullValue);
        EXPECT_EQ(u.result, -1) << nullValue;
        EXPECT_EQ(u.w + u.h + u.r, 640 + 360 + 15) << nullValue;
    }
    EXPECT_EQ(GetStatic("calls"), 0);
    // On a thread the VM knows already, the call leaves it attached.
    int w = 1, h = 1, r = 1;
    EXPECT_EQ(NuvMediaChangeVideoCodec(1, 2, &w, &h, &r), 0);
    EXPECT_EQ(w, 100);
    JNIEnv *env = nullptr;
    EXPECT_EQ(Java::Get().vm->GetEnv(reinterpret_cast<void **>(&env), JNI_VERSION_1_4), JNI_OK);

    // Attach and detach of a native thread, and the detach callback of the command queue.
    std::thread t([&] {
        JNIEnv *e = nullptr;
        EXPECT_EQ(NuvMediaAttachCurrentThread(), 0);
        EXPECT_EQ(Java::Get().vm->GetEnv(reinterpret_cast<void **>(&e), JNI_VERSION_1_4), JNI_OK);
        VideoNotifySVCThreadExit();
        EXPECT_EQ(Java::Get().vm->GetEnv(reinterpret_cast<void **>(&e), JNI_VERSION_1_4),
                  JNI_EDETACHED);
        EXPECT_EQ(NuvMediaDetachCurrentThread(), 0);
    });
    t.join();
    env_->DeleteLocalRef(app);
}

TEST_F(BridgeTest, ApplicationObjectOfAnotherClass)
{
    jobject receiver = NewObject(Java::Get().nuvmedia);
    jobject other = NewObject(Java::Get().object);
    SetAnswer(352, 288, 12, false);
    // Through the nuvsdk entry the upcall runs on the receiver.
    ASSERT_EQ(SetObjects(receiver, other), 0);
    ZEV_VIDEO_SIM_ENGINE engine{};
    ASSERT_EQ(ZevVideoSim_GetEngine(&engine), ZEV_V_OK);
    EXPECT_TRUE(env_->IsSameObject(static_cast<jobject>(engine.pContext), other));
    SetStatic("calls", "I", 0);
    Upcall u = ChangeOnThread(1);
    EXPECT_EQ(u.result, 0);
    EXPECT_EQ(u.w, 352);
    EXPECT_EQ(GetStatic("calls"), 1);
    // Through the static zentaclient entry there is no Nuvmedia to call: no upcall.
    ASSERT_EQ(SetObjectsStatic(other), 0);
    u = ChangeOnThread(1);
    EXPECT_EQ(u.result, -1);
    EXPECT_EQ(u.w, 640);
    EXPECT_EQ(GetStatic("calls"), 1);
    // A Nuvmedia handed to the static entry is taken.
    ASSERT_EQ(SetObjectsStatic(receiver), 0);
    EXPECT_EQ(ChangeOnThread(1).result, 0);
    EXPECT_EQ(GetStatic("calls"), 2);
    env_->DeleteLocalRef(receiver);
    env_->DeleteLocalRef(other);
}

TEST_F(BridgeTest, ReplacedObjectIsReleasedAndARefusalKeepsTheOld)
{
    jobject first = NewObject(Java::Get().nuvmedia);
    jobject weakFirst = Watch(first);
    ASSERT_EQ(SetObjects(first, first), 0);
    env_->DeleteLocalRef(first);
    EXPECT_FALSE(Collected(weakFirst)) << "held by the engine's reference";

    jobject second = NewObject(Java::Get().nuvmedia);
    jobject weakSecond = Watch(second);
    ASSERT_EQ(SetObjects(second, second), 0);
    env_->DeleteLocalRef(second);
    EXPECT_TRUE(Collected(weakFirst)) << "the first object is released once replaced";

    // The engine refuses the third: it keeps the second, and so does the bridge.
    jobject third = NewObject(Java::Get().nuvmedia);
    jobject weakThird = Watch(third);
    ZEV_VIDEO_SIM_ENGINE before{};
    ASSERT_EQ(ZevVideoSim_GetEngine(&before), ZEV_V_OK);
    ASSERT_EQ(ZevVideoSim_FailNext("ZEV_V_Engine_SetAndroidObjects", ZEV_V_ERR_STATE), ZEV_V_OK);
    std::optional<nuvtest::AndroidLogCapture> droid;
    droid.emplace();
    EXPECT_EQ(SetObjects(third, third), ZEV_V_ERR_STATE);
    std::string err = droid->Text();
    droid.reset();
    EXPECT_NE(err.find("E/nuvsdk_nuvmedia: SetAndroidObjectsForVideo fail"), std::string::npos)
        << err;
    env_->DeleteLocalRef(third);
    EXPECT_TRUE(Collected(weakThird));
    EXPECT_FALSE(Collected(weakSecond));
    ZEV_VIDEO_SIM_ENGINE after{};
    ASSERT_EQ(ZevVideoSim_GetEngine(&after), ZEV_V_OK);
    EXPECT_EQ(after.pContext, before.pContext);
    EXPECT_EQ(env_->GetObjectRefType(static_cast<jobject>(after.pContext)), JNIGlobalRefType);
    // Upcalls still reach the second object.
    SetAnswer(176, 144, 5, false);
    EXPECT_EQ(ChangeOnThread(1).w, 176);
    for (jobject o : {weakFirst, weakSecond, weakThird}) {
        env_->DeleteLocalRef(o);
    }
}

TEST_F(BridgeTest, ShowBitmapRenderControlsAndInit)
{
    jobject app = NewObject(Java::Get().nuvmedia);
    jmethodID setBitmap = env_->GetMethodID(Java::Get().nuvmedia, "SetShowBitmap", "([BII)I");
    auto show = [&](jbyteArray a, jint w, jint h) {
        jint r = env_->CallIntMethod(app, setBitmap, a, w, h);
        EXPECT_FALSE(env_->ExceptionCheck());
        return r;
    };
    std::vector<uint8_t> store(640 * 480 * 3);
    auto stored = [&](uint32_t *w, uint32_t *h) { return MDGetData(store.data(), w, h); };

    // No array: only the size.
    uint32_t w = 0, h = 0;
    EXPECT_EQ(show(nullptr, 320, 240), 0);
    EXPECT_EQ(stored(&w, &h), 0u);
    EXPECT_EQ(w, 320u);
    EXPECT_EQ(h, 240u);

    const jsize full = 640 * 480 * 3;
    std::vector<jbyte> pixels(full);
    for (jsize i = 0; i < full; i++) {
        pixels[i] = static_cast<jbyte>(i * 7 + (i >> 11));
    }
    jbyteArray image = env_->NewByteArray(full);
    env_->SetByteArrayRegion(image, 0, full, pixels.data());
    EXPECT_EQ(show(image, 640, 480), 0);
    ASSERT_EQ(stored(&w, &h), static_cast<uint32_t>(full));
    EXPECT_EQ(memcmp(store.data(), pixels.data(), full), 0);

    // Refused images leave the stored one as it was.
    jbyteArray shortArray = env_->NewByteArray(full - 1);
    jbyteArray small = env_->NewByteArray(12);
    struct Case {
        jbyteArray a;
        jint w, h;
    };
    const Case refused[] = {
        {shortArray, 640, 480}, {small, 0, 480},       {small, 640, 0},
        {small, -2, 2},         {small, 65536, 65536}, {image, 65536, 21846},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(show(c.a, c.w, c.h), 0);
        std::fill(store.begin(), store.end(), 0);
        EXPECT_EQ(stored(&w, &h), static_cast<uint32_t>(full));
        EXPECT_EQ(w, 640u);
        EXPECT_EQ(h, 480u);
        EXPECT_EQ(memcmp(store.data(), pixels.data(), full), 0);
    }
    // The static entry stores as well.
    jmethodID staticBitmap = env_->GetStaticMethodID(Java::Get().zenta, "SetShowBitmap", "([BII)I");
    EXPECT_EQ(env_->CallStaticIntMethod(Java::Get().zenta, staticBitmap, small, 2, 2), 0);
    EXPECT_FALSE(env_->ExceptionCheck());
    EXPECT_EQ(stored(&w, &h), 12u);
    EXPECT_EQ(w, 2u);

    // The remote render controls: their line, then the render control's own.
    jmethodID video = env_->GetMethodID(Java::Get().nuvmedia, "ControlVideoRemoteRender", "(FFF)I");
    jmethodID data = env_->GetMethodID(Java::Get().nuvmedia, "ControlDataRemoteRender", "(FFF)I");
    VideoLogCapture logs;
    std::optional<nuvtest::AndroidLogCapture> droid;
    droid.emplace();
    EXPECT_EQ(env_->CallIntMethod(app, video, 1.5f, 0.25f, -0.5f), 0);
    EXPECT_FALSE(env_->ExceptionCheck());
    EXPECT_EQ(env_->CallIntMethod(app, data, 2.0f, 0.0f, 1.0f), 0);
    EXPECT_FALSE(env_->ExceptionCheck());
    std::string err = droid->Text();
    droid.reset();
    EXPECT_NE(err.find("W/nuvsdk_nuvmedia: ControlVideoRemoteRender(rate:1.500000, "
                       "transx:0.250000, transy:-0.500000)"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("W/nuvsdk_nuvmedia: ControlDataRemoteRender(rate:2.000000, "
                       "transx:0.000000, transy:1.000000)"),
              std::string::npos)
        << err;
    EXPECT_EQ(logs.Count("ControlVideoRemoteRender(rate:1.500000"), 1u) << logs.Dump();
    EXPECT_EQ(logs.Count("ZEV_VideoRender_SetScaleRate input is null"), 2u) << logs.Dump();

    // The service made the upcall lock at start; a second init keeps it.
    logs.Clear();
    EXPECT_EQ(NuvMediaVideoCallbackInit(), 0);
    EXPECT_EQ(NuvMediaVideoCallbackInit(), 0);
    EXPECT_EQ(logs.CountLine("[VIDEO_CALLBACK]inited already"), 2u) << logs.Dump();

    for (jobject o : {static_cast<jobject>(image), static_cast<jobject>(shortArray),
                      static_cast<jobject>(small), app}) {
        env_->DeleteLocalRef(o);
    }
}

}  // namespace
