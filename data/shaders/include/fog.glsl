// Distance fog as the scene's render settings ask: linear, exponential or exponential squared.
float FogFactor(float d) {
  int mode = int(dw_FogParams.z + 0.5);
  if (mode == 1) return clamp((dw_FogParams.y - d) / max(dw_FogParams.y - dw_FogParams.x, 1e-4), 0.0, 1.0);
  if (mode == 2) return exp(-dw_FogParams.w * d);
  if (mode == 3) { float k = dw_FogParams.w * d; return exp(-k * k); }
  return 1.0;
}
