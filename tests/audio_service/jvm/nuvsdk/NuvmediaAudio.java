// The host's audio class as the audio service library expects it: it loads the library and
// reports the device model through the native method SetAndroidDeviceModel.
package nuvsdk;

public final class NuvmediaAudio {
    private NuvmediaAudio() {}

    public static void load(String path) {
        System.load(path);
    }

    public static native int SetAndroidDeviceModel(String model);
}
