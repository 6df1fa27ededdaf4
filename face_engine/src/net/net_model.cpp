#include "net/net_model.h"

#include <initializer_list>

#include "net/layer_types.h"

namespace face_engine {
namespace {

FaceEngineResult shapeInput(void* memoryHandle, NetModel& net, int channels, int width,
                            int height) {
  KVD_TRY(requireValid(channels > 0 && width > 0 && height > 0));
  return shapeBlob(memoryHandle, &net.input, shapeOf(1, channels, height, width));
}

FaceEngineResult buildLayer(void* memoryHandle, NetLayer& layer, ModelReader& model) {
  layer.type = model.nextInt();
  const LayerType* type = findLayerType(layer.type);
  KVD_TRY(requireValid(type));
  layer.reshape = type->reshape;
  layer.forward = type->forward;
  KVD_TRY(type->parse(memoryHandle, layer, model));
  return type->create(memoryHandle, layer, model);
}

FaceEngineResult buildLayers(void* memoryHandle, NetModel& net, const float* header,
                             const float* weights) {
  ModelReader model = {header, weights, &net};
  const int layerCount = model.nextInt();
  const int blobCount = model.nextInt();
  KVD_TRY(requireValid(layerCount > 0 && blobCount > 0));

  net.layers = allocZeroed<NetLayer>(memoryHandle, layerCount);
  KVD_TRY(requireAllocated(net.layers));
  net.layerCount = layerCount;
  net.blobs = allocZeroed<NetBlob>(memoryHandle, blobCount);
  KVD_TRY(requireAllocated(net.blobs));
  net.blobCount = blobCount;

  for (int i = 0; i < layerCount; ++i) KVD_TRY(buildLayer(memoryHandle, net.layers[i], model));
  net.headerLength = static_cast<int>(model.header - header);
  net.weightCount = static_cast<int>(model.weights - weights);
  net.shaped = true;
  return KVD_OK;
}

// Some layers compute on the gaps between planes too, so these must hold numbers.
void clearOutputs(const NetLayer& layer) {
  for (int i = 0; i < layer.outputCount; ++i) {
    if (layer.outputs[i] == layer.inputs[0]) continue;
    clearFloats(layer.output(i).data, layer.output(i).capacity);
  }
}

}  // namespace

FaceEngineResult buildNet(void* memoryHandle, NetModel** out, const float* header,
                          const float* weights, int channels, int width, int height) {
  auto* net = allocZeroed<NetModel>(memoryHandle);
  KVD_TRY(requireAllocated(net));
  FaceEngineResult result = shapeInput(memoryHandle, *net, channels, width, height);
  if (result == KVD_OK) result = buildLayers(memoryHandle, *net, header, weights);

  if (result == KVD_OK) {
    *out = net;
  } else {
    freeNet(memoryHandle, net);
  }
  return result;
}

FaceEngineResult runNet(void* memoryHandle, NetModel* net, const float* input, int channels,
                        int width, int height, bool reshape) {
  KVD_TRY(requireValid(net->layers[0].type == kInput));
  const NetBlob given = shapeOf(1, channels, height, width);
  if (reshape) {
    net->shaped = net->cleared = false;
    KVD_TRY(shapeInput(memoryHandle, *net, channels, width, height));
  } else {
    KVD_TRY(requireValid(net->shaped && haveSameShape(&given, &net->input)));
  }

  copyFloats(net->input.data, input, blobCount(&given));
  for (int i = 0; i < net->layerCount; ++i) {
    NetLayer& layer = net->layers[i];
    if (reshape) KVD_TRY(layer.reshape(memoryHandle, layer));
    if (!net->cleared) clearOutputs(layer);
    KVD_TRY(layer.forward(layer));
  }
  net->shaped = net->cleared = true;
  return KVD_OK;
}

void freeNet(void* memoryHandle, NetModel* net) {
  if (!net) return;
  for (int i = 0; i < net->layerCount; ++i) {
    const NetLayer& layer = net->layers[i];
    freeBlock(memoryHandle, layer.params);
    freeBlock(memoryHandle, layer.inputs);
    freeBlock(memoryHandle, layer.outputs);
  }
  for (int i = 0; i < net->blobCount; ++i) alignedFree(memoryHandle, net->blobs[i].data);
  for (NetBlob* blob : {&net->input, &net->columnScratch, &net->softmaxScratch}) {
    alignedFree(memoryHandle, blob->data);
  }
  freeBlock(memoryHandle, net->blobs);
  freeBlock(memoryHandle, net->layers);
  freeBlock(memoryHandle, net);
}

NetBlob* netBlob(const NetModel* net, int k) {
  return k >= 0 && k < net->blobCount ? &net->blobs[k] : nullptr;
}

}  // namespace face_engine
