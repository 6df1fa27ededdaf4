"""What cameras and scenes do to a picture: occlusion, lighting, blur and noise.

Pictures with and without faces get the same treatment, so that none of it is a sign of a face.
"""

import cv2
import numpy as np

NOISE = np.random.default_rng(0).standard_normal((512, 512, 3), np.float32)


def log_uniform(rng, low, high):
    return low * (high / low) ** rng.random()


def cover(rng, pixels, box, texture):
    """Hides up to half of the box from one side, as a hand, a hat or a book would."""
    left, top, right, bottom = box
    width, height = right - left, bottom - top
    depth = rng.uniform(0.15, 0.5)
    start, end = rng.uniform(-0.5, 0.3), rng.uniform(0.7, 1.5)
    across = np.array([start, end, end, start])
    inward = np.array([-0.5, -0.5, depth, depth]) + rng.uniform(-0.08, 0.08, 4)
    u, v = [(across, 1 - inward), (across, 1 - inward), (across, inward * 0.8),
            (inward, across), (1 - inward, across)][rng.integers(5)]
    mask = np.zeros(pixels.shape[:2], np.uint8)
    corners = np.column_stack([left + u * width, top + v * height])
    cv2.fillConvexPoly(mask, corners.astype(np.int32), 1)
    side = int(log_uniform(rng, 2, min(texture.shape[:2])))
    y, x = (rng.integers(extent - side + 1) for extent in texture.shape[:2])
    cv2.copyTo(cv2.resize(texture[y:y + side, x:x + side], pixels.shape[1::-1]), mask, pixels)


def implant(rng, pixels, texture):
    """Puts a patterned thing of about a head's shape and size in the middle."""
    size = np.array(pixels.shape[1::-1])
    x, y = np.meshgrid(*(np.linspace(-1, 1, n, dtype=np.float32) for n in size))
    x, y = (abs((v - rng.normal(0, 0.08)) / rng.uniform(0.4, 0.7)) for v in (x, y))
    roundness = rng.choice((2, 2, 3, 6))
    weight = np.clip((1 - x ** roundness - y ** roundness) * rng.uniform(3, 12), 0, 1)
    thing = cv2.convertScaleAbs(cv2.resize(texture, pixels.shape[1::-1]),
                                alpha=rng.uniform(0.5, 1.1), beta=rng.uniform(0, 80))
    weight = weight.astype(np.float32)
    pixels[:] = cv2.blendLinear(thing, pixels, weight, 1 - weight).reshape(pixels.shape)


def soften(rng, pixels):
    choice = rng.random()
    if choice < 0.12:
        return cv2.GaussianBlur(pixels, (0, 0), rng.uniform(0.5, 1.6))
    if choice < 0.18:
        length = int(rng.integers(2, 7))
        return cv2.blur(pixels, (length, 1) if rng.random() < 0.5 else (1, length))
    if choice < 0.26:
        factor = rng.uniform(0.4, 0.8)
        small = cv2.resize(pixels, None, fx=factor, fy=factor, interpolation=cv2.INTER_AREA)
        return cv2.resize(small, pixels.shape[1::-1], interpolation=cv2.INTER_NEAREST_EXACT)
    return pixels


def relight(rng, pixels):
    height, width = pixels.shape[:2]
    channels = pixels.size // (height * width)
    if channels == 3 and rng.random() < 0.4:
        gray = cv2.cvtColor(cv2.cvtColor(pixels, cv2.COLOR_BGR2GRAY), cv2.COLOR_GRAY2BGR)
        saturation = max(0, rng.uniform(-0.7, 1.5))
        pixels = cv2.addWeighted(pixels, saturation, gray, 1 - saturation, 0)
    if rng.random() < 0.8:
        curve = np.linspace(0, 1, 256)[:, None] ** log_uniform(rng, 0.55, 1.8)
        gain = log_uniform(rng, 0.25, 1) if rng.random() < 0.25 else rng.uniform(0.75, 1.3)
        tint = np.exp(rng.normal(0, 0.07, channels))
        curve = curve * gain * tint + rng.uniform(-0.08, 0.15) * rng.random()
        pixels = cv2.LUT(pixels, np.clip(curve * 255, 0, 255).astype(np.uint8)[None])
    if rng.random() < 0.35:
        cells = rng.integers(2, 6)
        light = cv2.resize(rng.integers(50, 170, (cells, cells), np.uint8), (width, height))
        pixels = cv2.multiply(pixels, cv2.merge([light] * channels), scale=1 / 128)
    if rng.random() < 0.35:
        y, x = rng.integers(256, size=2)
        noise = NOISE[y:y + height, x:x + width, :channels]
        pixels = cv2.addWeighted(pixels, 1, noise, log_uniform(rng, 1, 9), 0, dtype=cv2.CV_8U)
    return pixels


def stretch(pixels):
    """The runtime's contrast stretch of the gray network's input, rounded to bytes."""
    return cv2.normalize(pixels, None, 0, 255, cv2.NORM_MINMAX)
