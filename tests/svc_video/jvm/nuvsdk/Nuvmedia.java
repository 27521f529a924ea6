// The host's video class as the video service library expects it: instance native methods, and
// the codec-change callback whose answer a test sets beforehand.
package nuvsdk;

public class Nuvmedia {
    // The next answers of changeVideoCodecCallback; -1 leaves a value as the service gave it.
    public static int answerWidth = -1;
    public static int answerHeight = -1;
    public static int answerRate = -1;
    public static boolean answerThrows = false;
    // What the last callback was given.
    public static int lastType;
    public static int lastBitRate;
    public static int lastMaxSize;
    public static int lastParamWidth;
    public static int calls;

    public static void load(String path) {
        System.load(path);
    }

    public native int SetAndroidObjectsForVideo(Object context);

    public native int SetShowBitmap(byte[] data, int width, int height);

    public native int ControlVideoRemoteRender(float rate, float transx, float transy);

    public native int ControlDataRemoteRender(float rate, float transx, float transy);

    public void changeVideoCodecCallback(int type, int bitRate, int maxSize, Object param) {
        calls++;
        lastType = type;
        lastBitRate = bitRate;
        lastMaxSize = maxSize;
        VideoCallBackParam p = (VideoCallBackParam) param;
        lastParamWidth = p.framewidth;
        if (answerThrows) {
            throw new IllegalStateException("no codec change now");
        }
        p.framewidth = answerWidth;
        p.frameheight = answerHeight;
        p.framerate = answerRate;
    }

    // The object's collection can be watched from outside through this reference.
    public static java.lang.ref.WeakReference<Object> watch(Object o) {
        return new java.lang.ref.WeakReference<Object>(o);
    }

    // True once the referent is collected; asks for full collections a bounded number of times.
    public static boolean collected(java.lang.ref.WeakReference<Object> ref) {
        for (int i = 0; i < 20 && ref.get() != null; i++) {
            System.gc();
        }
        return ref.get() == null;
    }
}
