#!/usr/bin/python3
"""Records what the trainer computes with the shipped weights, for the runtime's test to compare.

Run it whenever a weight file or a layer table changes.
"""

import cv2
import numpy as np
import torch

from network import MODELS, Network, as_batch

FIXTURES = MODELS.parents[1] / "tests" / "face_engine" / "fixtures"
SIDE = 64
VALUES_PER_HEAD = 8


def draw_face():
    """A face of ellipses, so that no photograph is stored. It spans x 16 to 48 and y 13 to 55."""
    zoom = 8
    picture = np.full((SIDE * zoom, SIDE * zoom, 3), (170, 150, 120), np.uint8)

    def ellipse(x, y, half_width, half_height, colour):
        size = (2 * half_width * zoom, 2 * half_height * zoom)
        cv2.ellipse(picture, ((x * zoom, y * zoom), size, 0), colour, cv2.FILLED)

    def soften(pixels):
        cv2.GaussianBlur(picture, (0, 0), pixels * zoom, picture)

    skin, shade, hair = (140, 165, 215), (100, 120, 170), (30, 35, 50)
    ellipse(32, 70, 30, 12, (90, 50, 40))  # shoulders
    ellipse(32, 54, 9, 9, shade)  # neck
    ellipse(31, 24, 19, 19, hair)
    ellipse(32, 34, 16, 21, shade)
    ellipse(31.5, 33, 14, 19.5, skin)
    for x in (25, 39):
        ellipse(x, 29, 5, 3, shade)  # eye socket
    ellipse(34.5, 36, 1.2, 4.5, shade)  # side of the nose
    soften(0.8)
    for x in (25, 39):
        ellipse(x, 25.5, 4.5, 0.9, hair)  # brow
        ellipse(x, 29.5, 3.2, 1.3, (200, 205, 215))
        ellipse(x, 29.3, 1.6, 1.6, hair)
    ellipse(32, 39.5, 3.5, 1, (70, 85, 130))  # nostrils
    ellipse(32, 46, 6, 1.8, (95, 95, 175))  # lips
    ellipse(32, 45.8, 6, 0.4, hair)
    soften(0.4)
    return cv2.resize(picture, (SIDE, SIDE), interpolation=cv2.INTER_AREA)


@torch.no_grad()
def record(index, picture):
    """Yields a blob's number, its element count, a step, and every step-th of its values."""
    network = Network.from_weights(index, MODELS / f"network{index}.weights")
    zoom = network.side // SIDE
    images = as_batch(picture[None, :, :, :network.channels].repeat(zoom, 1).repeat(zoom, 2))
    blobs = network.run(images)
    for layer in network.layers:
        if layer.kind == "flatten":
            values = blobs[layer.output][0].numpy()
            step = len(values) // VALUES_PER_HEAD + 1
            yield layer.output, len(values), step, values[::step]
    priors = network.priors.flatten()  # the runtime's blob has their variances in a second row
    step = len(priors) // VALUES_PER_HEAD // 3 | 1
    yield network.detection.inputs[2], 2 * len(priors), step, priors[::step]
    rows = network.detect(images)[0].flatten()
    yield network.detection.output, len(rows), 1, rows


def main():
    picture = draw_face()
    FIXTURES.mkdir(exist_ok=True)
    cv2.imwrite(str(FIXTURES / "drawn_face.ppm"), picture)
    with open(FIXTURES / "trainer_outputs.txt", "w") as file:
        print("# Written by tools/face_training/make_fixture.py.\n"
              "# network, blob, element count, step, then every step-th value", file=file)
        for index in range(3):
            for blob, count, step, values in record(index, picture):
                print(index, blob, count, step, *(f"{value:.7g}" for value in values), file=file)


if __name__ == "__main__":
    main()
