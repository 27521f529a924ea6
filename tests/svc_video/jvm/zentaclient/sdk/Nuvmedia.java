// A second host class with the same entries as static native methods, so that the service also
// meets a class as receiver.
package zentaclient.sdk;

public class Nuvmedia {
    public static native int SetAndroidObjectsForVideo(Object context);

    public static native int SetShowBitmap(byte[] data, int width, int height);
}
