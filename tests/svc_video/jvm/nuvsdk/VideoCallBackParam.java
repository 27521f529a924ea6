// The answer record of the codec-change callback.
package nuvsdk;

public class VideoCallBackParam {
    public int framewidth;
    public int frameheight;
    public int framerate;

    public VideoCallBackParam(int width, int height, int rate) {
        framewidth = width;
        frameheight = height;
        framerate = rate;
    }
}
