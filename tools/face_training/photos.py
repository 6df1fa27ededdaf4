"""Reads a split of the data folder, whose layout face_engine/models/README.md describes."""

import tarfile
from dataclasses import dataclass
from pathlib import Path

import cv2
import numpy as np


@dataclass
class Photo:
    source: str
    pixels: np.ndarray  # rows x columns x channels: gray, or blue, green, red
    faces: np.ndarray
    ignored: np.ndarray  # uncertain faces: neither finding nor missing them counts

    @property
    def size(self):
        return np.array(self.pixels.shape[1::-1], float)


def parse_boxes(text):
    boxes = np.array([box.split(",") for box in text.split(";") if box], float).reshape(-1, 4)
    boxes[:, 2:] += boxes[:, :2]
    return boxes


def read_split(folder, split, channels):
    files = {}
    for path in sorted(Path(folder).glob(f"{split}-*.tar")):
        with tarfile.open(path) as archive:
            files.update((member.name, archive.extractfile(member).read())
                         for member in archive if member.isfile())
    photos = []
    for line in (Path(folder) / f"{split}.tsv").read_text().splitlines():
        name, _, _, faces, ignored = line.split("\t")
        pixels = cv2.imdecode(np.frombuffer(files[name], np.uint8), cv2.IMREAD_COLOR)
        if channels == 1:
            pixels = cv2.cvtColor(pixels, cv2.COLOR_BGR2GRAY)[..., None]
        photos.append(Photo(name.split("/")[0], pixels, parse_boxes(faces), parse_boxes(ignored)))
    return photos
