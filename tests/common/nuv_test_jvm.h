#ifndef NUV_TEST_JVM_H_
#define NUV_TEST_JVM_H_

// One Java VM per test program (a process can create only one), started on first use with
// -Xcheck:jni, which reports (and with some misuses ends the program on) every wrong JNI call,
// and with the given class path. Whatever the VM prints, its JNI check warnings included, is
// kept for the test to read.

#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "nuv_test_exit_threads.h"

namespace nuvtest {

class TestJvm {
public:
    // The VM; the class path of the first call counts.
    static TestJvm &Get(const char *pcClassPath)
    {
        static TestJvm vm(pcClassPath);
        return vm;
    }
    // Everything the VM has printed so far.
    static std::string Text()
    {
        std::lock_guard<std::mutex> lock(TextLock());
        return TextBuf();
    }
    // No JNI check has complained.
    static bool Clean()
    {
        std::string t = Text();
        return t.find("WARNING") == std::string::npos && t.find("FATAL") == std::string::npos;
    }

    JavaVM *vm = nullptr;
    JNIEnv *env = nullptr;  // of the thread that created the VM

    // A class of the class path, with a static void load(String) that loads a library by its
    // path; the global reference, or null (with the exception described).
    jclass LoadWith(const char *pcClass, const char *pcLibrary)
    {
        if (env == nullptr) {
            return nullptr;
        }
        jclass local = env->FindClass(pcClass);
        if (local == nullptr) {
            env->ExceptionDescribe();
            return nullptr;
        }
        jclass cls = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        jmethodID load = env->GetStaticMethodID(cls, "load", "(Ljava/lang/String;)V");
        jstring path = env->NewStringUTF(pcLibrary);
        env->CallStaticVoidMethod(cls, load, path);
        env->DeleteLocalRef(path);
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            env->DeleteGlobalRef(cls);
            return nullptr;
        }
        return cls;
    }

private:
    explicit TestJvm(const char *pcClassPath)
    {
        std::string classPath = std::string("-Djava.class.path=") + pcClassPath;
        JavaVMOption options[] = {
            {const_cast<char *>(classPath.c_str()), nullptr},
            {const_cast<char *>("-Xcheck:jni"), nullptr},
            {const_cast<char *>("vfprintf"), reinterpret_cast<void *>(&CatchText)},
        };
        JavaVMInitArgs args;
        args.version = JNI_VERSION_1_8;
        args.nOptions = sizeof(options) / sizeof(options[0]);
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        if (JNI_CreateJavaVM(&vm, reinterpret_cast<void **>(&env), &args) != JNI_OK) {
            vm = nullptr;
            env = nullptr;
        }
        // The VM's own threads run until the process ends; the layer's are checked at the end.
        LeaveOutThreadsAtExit(&VmThread);
    }
    // The names HotSpot gives the threads it runs for itself (the kernel keeps 15 characters).
    static bool VmThread(const std::string &name)
    {
        static const char *const kPrefixes[] = {"GC Thread#",      "G1 ",
                                                "VM Thread",       "VM Periodic Tas",
                                                "Reference Handl", "Finalizer",
                                                "Signal Dispatch", "Service Thread",
                                                "Monitor Deflati", "C1 CompilerThre",
                                                "C2 CompilerThre", "Sweeper thread",
                                                "Notification Th", "Common-Cleaner",
                                                "Attach Listener", "process reaper"};
        for (const char *prefix : kPrefixes) {
            if (name.compare(0, strlen(prefix), prefix) == 0) {
                return true;
            }
        }
        return false;
    }
    static std::mutex &TextLock()
    {
        static std::mutex mu;
        return mu;
    }
    static std::string &TextBuf()
    {
        static std::string text;
        return text;
    }
    static jint JNICALL CatchText(FILE *, const char *format, va_list ap)
    {
        char buf[4096];
        int n = vsnprintf(buf, sizeof(buf), format, ap);
        std::lock_guard<std::mutex> lock(TextLock());
        TextBuf() += buf;
        return n;
    }
};

}  // namespace nuvtest

#endif
